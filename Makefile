# Thin wrapper over CMake/CTest; every target installs what it needs first.
BUILD ?= build
JOBS ?= 2
CMAKE_FLAGS ?=

CORE_BUILD ?= build-core
DEMO_BUILD ?= build-demo
DEMO_PORT ?= 8443

.PHONY: all deps configure build test test-core e2e demo format format-check bench bench-startup bench-bridge bench-update clean

all: build

deps:
	tools/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build format-check test-core
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The platform-free core alone (lib/, the shell core, src/ and their unit tests), configured
# without a backend; the cache check shows no GTK-stack package was even looked for.
test-core: deps
	cmake -S . -B $(CORE_BUILD) -G Ninja -DVTOPS_BACKEND=none $(CMAKE_FLAGS)
	! grep -Eq 'pkg_config_checked_(GTK|WEBKIT|NOTIFY|SECRET|DBUSMENU)' $(CORE_BUILD)/CMakeCache.txt
	cmake --build $(CORE_BUILD) -j $(JOBS)
	ctest --test-dir $(CORE_BUILD) --output-on-failure -j $(JOBS)

# Only the end-to-end cases (the real client under Xvfb).
e2e: build
	ctest --test-dir $(BUILD) -L e2e --output-on-failure

# The client against the bundled demo service on https://localhost:$(DEMO_PORT). Its CA and
# updater key pair are made into $(DEMO_BUILD) here (no secret is committed); the service
# announces a signed update with that key, which the client checks for every 10 s.
demo: deps
	tools/demo --check
	python3 tools/demo-service --certs-only --certs $(DEMO_BUILD)/certs >/dev/null
	pubkey=$$(python3 tools/demo-service --keys-only --keys $(DEMO_BUILD)/keys) && \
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

bench-startup: build
	bench/startup/run --client $(BUILD)/tests/e2e/vantiro-ops-e2e --bare $(BUILD)/bench/startup/bare_window

bench-update: build
	bench/update_memory/run --bin $(BUILD)/bench/update_memory/update_memory --certs $(BUILD)/tests/e2e/certs

bench-bridge: build
	bench/bridge/run --client $(BUILD)/tests/e2e/vantiro-ops-e2e --bare $(BUILD)/bench/bridge/bare_reply

# The Debian package of the release client: $(BUILD)/package/vantiro-ops_<version>_<arch>.deb
# (tests/package/check lints and validates it).
.PHONY: package
package: configure
	cmake --build $(BUILD) -j $(JOBS) --target vantiro-ops-deb
	cd $(BUILD) && cpack -G DEB --config CPackConfig.cmake
	@echo "package: $$(realpath $$(ls -t $(BUILD)/package/vantiro-ops_*.deb | head -1))"

clean:
	rm -rf $(BUILD) $(CORE_BUILD) $(DEMO_BUILD)
