# Development trust is linked into a program only when its variant carries a development CA.
# Run: cmake -DWITH=<program built with a CA> -DWITHOUT=<program built without> -P <this file>
# "accept-certificate" is a signal only the development trust connects to.
foreach(side IN ITEMS WITH WITHOUT)
  if(NOT EXISTS "${${side}}")
    message(FATAL_ERROR "no program at ${side}=${${side}}")
  endif()
  file(STRINGS "${${side}}" hits REGEX "accept-certificate")
  list(LENGTH hits found_${side})
endforeach()
if(found_WITH EQUAL 0)
  message(FATAL_ERROR "${WITH} was built with a development CA but holds no development trust")
endif()
if(NOT found_WITHOUT EQUAL 0)
  message(FATAL_ERROR "${WITHOUT} was built without a development CA but holds development trust")
endif()
