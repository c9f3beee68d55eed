# The two commands a fresh machine needs: `make run` and `make test`. Each installs what is
# missing, configures and builds first.
PRESET ?= default
# Each configure preset builds into a folder of its own (CMakePresets.json).
BUILD_DIR_default := build
BUILD_DIR_sanitize := build-sanitize
BUILD_DIR := $(BUILD_DIR_$(PRESET))

.PHONY: deps configure build run test test-sanitize format demo fuzz bench

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET)

run: build
	./$(BUILD_DIR)/bin/test-font-deactivator

test: build
	ctest --preset $(PRESET)

# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer (into
# build-sanitize/).
test-sanitize:
	@$(MAKE) --no-print-directory test PRESET=sanitize

# Puts every C++ file in the format of .clang-format; `make test` fails on a file out of it.
format: deps
	@find src tools tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) -print0 \
	  | xargs -0 clang-format -i --style=file

# The whole flow on this machine in a sandbox home: generated fonts test-installed into its Temp
# folder, then the program run there interactively. The sandbox is removed when it ends.
demo: build
	@bash scripts/demo.sh $(BUILD_DIR)/bin

# Fuzzes mdls's font reading for FUZZ_SECONDS with libFuzzer (clang, into build-fuzz/), starting
# from generated fonts. The corpus in build-fuzz/corpus grows from run to run. A crash, a
# sanitizer report, an input slower than FUZZ_TIMEOUT seconds or one needing more than
# FUZZ_RSS_MB of memory fails the target and leaves its input in build-fuzz/findings/.
FUZZ_SECONDS ?= 60
FUZZ_TIMEOUT ?= 10
FUZZ_RSS_MB ?= 2048
FUZZ_DIR := build-fuzz

fuzz:
	@bash scripts/install-deps.sh fuzz
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz
	@mkdir -p $(FUZZ_DIR)/corpus $(FUZZ_DIR)/findings
	@./$(FUZZ_DIR)/bin/mdls_fuzz_seeds $(FUZZ_DIR)/corpus
	@./$(FUZZ_DIR)/bin/mdls_font_fuzzer -max_total_time=$(FUZZ_SECONDS) -timeout=$(FUZZ_TIMEOUT) \
	    -rss_limit_mb=$(FUZZ_RSS_MB) -dict=fuzz/mdls_font.dict -print_final_stats=1 \
	    -artifact_prefix=$(FUZZ_DIR)/findings/ $(FUZZ_DIR)/corpus \
	  || { echo "make fuzz: the fuzzer found a fault; its input is in $(FUZZ_DIR)/findings/." \
	            "Reproduce with ./$(FUZZ_DIR)/bin/mdls_font_fuzzer $(FUZZ_DIR)/findings/<file>" >&2; exit 1; }

# The deactivation benchmark: the program's whole run against N runs of mdls and of a no-op
# process, for N = 300 and 1,000. It measures, it does not test, so it is no part of `make test`.
bench: build
	./$(BUILD_DIR)/bin/deactivation-bench
