# The two commands a fresh machine needs: `make run` and `make test`. Each installs what is
# missing, configures and builds first.
PRESET ?= default
CONFIGURE_FLAGS := $(if $(CI),-DTFD_WERROR=ON)

.PHONY: deps configure build run test test-sanitize bench

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake --preset $(PRESET) $(CONFIGURE_FLAGS) >/dev/null

build: configure
	@cmake --build --preset $(PRESET)

run: build
	./build/bin/test-font-deactivator

test: build
	ctest --preset $(PRESET)

# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer (into
# build-sanitize/).
test-sanitize:
	@$(MAKE) --no-print-directory test PRESET=sanitize

# The deactivation benchmark: the program's whole run against N runs of mdls, for N = 100 and
# 1,000. It measures, it does not test, so it is no part of `make test`.
bench: build
	./build/bin/deactivation-bench
