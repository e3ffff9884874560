# One-command entry points. Every target installs missing system packages first.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# make chaos: sync rounds and the seed of their choices (random and printed when empty).
RUNS ?= 1000
SEED ?=
# Lets ccache share objects between build folders of one checkout, and between checkouts: with
# -g, ccache would otherwise hash the folder each compile runs in.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: all deps configure build test run bench fuzz screenshots chaos format format-check clean package

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD_DIR)/build.ninja:
	@bash scripts/install-deps.sh
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

run: build
	@bash scripts/run.sh $(BUILD_DIR)

bench: build
	@bash scripts/bench.sh $(BUILD_DIR)

screenshots: build
	@bash scripts/screenshots.sh $(BUILD_DIR)

chaos: build
	@RUNS=$(RUNS) SEED=$(SEED) bash scripts/chaos.sh $(BUILD_DIR)

fuzz: deps
	@bash scripts/fuzz.sh

format: deps
	@bash scripts/format.sh

format-check: deps
	@bash scripts/format.sh --check

# The .deb of the build (into $(BUILD_DIR)/package/), checked by lintian.
package: build
	@bash scripts/package.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)
