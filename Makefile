# The two commands of the quick start, and the build behind them.
BUILD ?= build
SANITIZE_BUILD ?= build-ubsan
JOBS ?= $(shell nproc)

.PHONY: all deps build test bench demo fuzz oracles clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja: CMakeLists.txt
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DOMB_WERROR=ON

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

$(SANITIZE_BUILD)/build.ninja: CMakeLists.txt
	cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOMB_SANITIZE=ON -DOMB_BENCH=OFF \
	  -DOMB_WERROR=ON

# The whole suite, then again built with AddressSanitizer and UndefinedBehaviorSanitizer.
test: build $(SANITIZE_BUILD)/build.ninja
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && ASAN_OPTIONS=detect_stack_use_after_return=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

# Every benchmark and bench script, their ratios repeated as the last lines
# (not part of test).
bench: build
	@bench/run_all.sh $(BUILD)

# Each fuzz target for FUZZ_SECONDS (default 45) at once; see scripts/fuzz.
fuzz:
	@scripts/install-deps fuzz
	@scripts/fuzz

# Builds only what the demo runs: ombdoc, and the stand-in with its headers.
demo: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target ombdoc ombrane
	@scripts/demo $(BUILD)

# The oracles of tests/oracles on N generated programs of each generator from seed SEED, J at a time; the
# findings, shrunk, go to FINDINGS, and the summary is the last line.
N ?= 200
SEED ?= 1
J ?= 4
KIND ?= all
FINDINGS ?= oracles-findings
oracles: build
	python3 tests/oracles/oracles.py -build $(BUILD) -kind $(KIND) -n $(N) -seed $(SEED) -j $(J) -findings $(FINDINGS)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) build-fuzz
