# Thin wrapper over CMake/CTest; every target installs what it needs first.
BUILD ?= build
JOBS ?= 2
CMAKE_FLAGS ?=

.PHONY: all deps configure build test unit format format-check bench clean

all: build

deps:
	tools/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build format-check
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

format:
	tools/format

format-check:
	tools/format --check

bench: build
	$(BUILD)/bench/url_parse/url_parse

clean:
	rm -rf $(BUILD)
