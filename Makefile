# Thin wrapper over CMake/CTest; every target installs what it needs first.
BUILD ?= build
JOBS ?= 2
CMAKE_FLAGS ?=
# Warnings stop the build only in the project's own test run (and CI), not in other builds.
WERROR ?= OFF

# Sanitizer build of the unit tests, and the libFuzzer build (clang 19).
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_CI_SECONDS ?= 20
SANITIZE = -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer

CORE_BUILD ?= build-core
CROSS_BUILD ?= build-cross
DEMO_BUILD ?= build-demo
DEMO_PORT ?= 8443

.PHONY: all deps configure build test test-core clang-check cross-check asan-test fuzz-build fuzz fuzz-ci e2e demo format format-check bench bench-startup bench-bridge bench-update bench-idle clean

all: build

deps:
	tools/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DVTOPS_WERROR=$(WERROR) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: WERROR = ON
test: build format-check test-core clang-check cross-check
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	$(MAKE) fuzz-ci WERROR=ON

# Every unit test, GTK backend included, under AddressSanitizer and UndefinedBehaviorSanitizer.
# `make test` runs the platform-free ones this way (test-core); this adds the backend's few.
asan-test: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVTOPS_WERROR=$(WERROR) \
	  -DCMAKE_C_FLAGS="$(SANITIZE)" -DCMAKE_CXX_FLAGS="$(SANITIZE)" \
	  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target unit_tests
	ctest --test-dir $(ASAN_BUILD) -LE 'e2e|package' --output-on-failure -j $(JOBS)

# The fuzz targets of tests/fuzz/ (only they and the libraries they link are built).
fuzz-build: deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19 \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVTOPS_FUZZ=ON -DVTOPS_WERROR=$(WERROR) $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz

# Each target for FUZZ_SECONDS, JOBS at a time; stops at the first crash.
fuzz: fuzz-build
	JOBS=$(JOBS) tests/fuzz/run $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The short run of `make test`: seed corpus and kept crashes, then a little exploration.
fuzz-ci: fuzz-build
	JOBS=$(JOBS) tests/fuzz/run $(FUZZ_BUILD) $(FUZZ_CI_SECONDS)

# The platform-free core alone (lib/, the shell core, src/ and their unit tests), configured
# without a backend (the cache check shows no GTK-stack package was even looked for), built
# by clang 19 and run under AddressSanitizer and UndefinedBehaviorSanitizer.
test-core: deps
	cmake -S . -B $(CORE_BUILD) -G Ninja -DVTOPS_BACKEND=none -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19 \
	  -DVTOPS_WERROR=$(WERROR) -DCMAKE_C_FLAGS="$(SANITIZE)" -DCMAKE_CXX_FLAGS="$(SANITIZE)" \
	  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" $(CMAKE_FLAGS)
	! grep -Eq 'pkg_config_checked_(GTK|WEBKIT|NOTIFY|SECRET|DBUSMENU|PIXBUF)' $(CORE_BUILD)/CMakeCache.txt
	cmake --build $(CORE_BUILD) -j $(JOBS)
	ctest --test-dir $(CORE_BUILD) --output-on-failure -j $(JOBS)

# Both compilers take every source: the release build is GCC's, the sanitizer build of the
# platform-free core (test-core) and the fuzz build are clang's, and this checks what only the
# release build compiles (the backend, its tests and benchmarks) with clang 19 as well (syntax
# and warnings, with the build's own flags).
clang-check: build
	JOBS=$(JOBS) tools/clang-check $(BUILD) $(CORE_BUILD)

# The platform-free core (lib/, the shell without its platform folders, src/) compiled, compile
# only, for 64-bit Windows with mingw-w64: it fails on a source that does not compile there or
# that includes a header of no standard and no library the core uses (POSIX, GTK, ...).
cross-check: deps
	JOBS=$(JOBS) tools/cross-check $(CROSS_BUILD)

# Only the end-to-end cases (the real client under Xvfb).
e2e: build
	ctest --test-dir $(BUILD) -L e2e --output-on-failure

# The client against the bundled demo service on https://localhost:$(DEMO_PORT). Its CA and
# updater key pair are made into $(DEMO_BUILD) here (no secret is committed); the service
# announces a signed update with that key, which the client checks for every 10 s.
demo: deps
	tools/demo --check
	pubkey=$$(tools/demo --prepare --build $(DEMO_BUILD)) && \
	cmake -S . -B $(DEMO_BUILD) -G Ninja \
	  -DVTOPS_START_URL=https://localhost:$(DEMO_PORT)/operator \
	  -DVTOPS_UPDATE_ENDPOINT=https://localhost:$(DEMO_PORT)/vantiro/desktop/latest.json \
	  -DVTOPS_DEV_CA=$(CURDIR)/$(DEMO_BUILD)/certs/ca.pem \
	  -DVTOPS_UPDATER_PUBKEY=$$pubkey -DVTOPS_UPDATE_PERIOD_MS=10000
	cmake --build $(DEMO_BUILD) -j $(JOBS) --target vantiro-ops
	tools/demo --build $(DEMO_BUILD) --port $(DEMO_PORT)

format:
	tools/format

format-check:
	tools/format --check

bench: build
	$(BUILD)/bench/url_parse/url_parse
	bench/startup/run --client $(BUILD)/tests/e2e/vantiro-ops-e2e --bare $(BUILD)/bench/startup/bare_window
	bench/bridge/run --client $(BUILD)/tests/e2e/vantiro-ops-e2e --bare $(BUILD)/bench/bridge/bare_reply
	bench/update_memory/run --bin $(BUILD)/bench/update_memory/update_memory --certs $(BUILD)/tests/e2e/certs
	bench/idle/run --client $(BUILD)/bench/idle/vantiro-ops-idle --bare $(BUILD)/bench/startup/bare_window

bench-startup: build
	bench/startup/run --client $(BUILD)/tests/e2e/vantiro-ops-e2e --bare $(BUILD)/bench/startup/bare_window

bench-update: build
	bench/update_memory/run --bin $(BUILD)/bench/update_memory/update_memory --certs $(BUILD)/tests/e2e/certs

bench-bridge: build
	bench/bridge/run --client $(BUILD)/tests/e2e/vantiro-ops-e2e --bare $(BUILD)/bench/bridge/bare_reply

# Idle cost, shown, minimised and in the tray (about 7 minutes); IDLE_ARGS="--seconds 30 --runs 1"
# for a quick look.
bench-idle: build
	bench/idle/run --client $(BUILD)/bench/idle/vantiro-ops-idle --bare $(BUILD)/bench/startup/bare_window $(IDLE_ARGS)

# The Debian package of the release client: $(BUILD)/package/vantiro-ops_<version>_<arch>.deb
# (tests/package/check lints and validates it).
.PHONY: package
package: configure
	cmake --build $(BUILD) -j $(JOBS) --target vantiro-ops-deb
	cd $(BUILD) && cpack -G DEB --config CPackConfig.cmake
	@echo "package: $$(realpath $$(ls -t $(BUILD)/package/vantiro-ops_*.deb | head -1))"

clean:
	rm -rf $(BUILD) $(CORE_BUILD) $(CROSS_BUILD) $(DEMO_BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
