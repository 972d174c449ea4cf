# Thin wrapper over CMake/CTest; every target installs what it needs first.
BUILD ?= build
JOBS ?= 2
CMAKE_FLAGS ?=

DEMO_BUILD ?= build-demo
DEMO_PORT ?= 8443

.PHONY: all deps configure build test demo format format-check bench clean

all: build

deps:
	tools/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build format-check
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The client against the bundled demo service on https://localhost:$(DEMO_PORT).
demo: deps
	cmake -S . -B $(DEMO_BUILD) -G Ninja \
	  -DVTOPS_START_URL=https://localhost:$(DEMO_PORT)/operator \
	  -DVTOPS_UPDATE_ENDPOINT=https://localhost:$(DEMO_PORT)/vantiro/desktop/latest.json \
	  -DVTOPS_DEV_CA=$(CURDIR)/$(DEMO_BUILD)/certs/ca.pem
	cmake --build $(DEMO_BUILD) -j $(JOBS) --target vantiro-ops
	tools/demo --build $(DEMO_BUILD) --port $(DEMO_PORT)

format:
	tools/format

format-check:
	tools/format --check

bench: build
	$(BUILD)/bench/url_parse/url_parse

clean:
	rm -rf $(BUILD) $(DEMO_BUILD)
