# The two commands a fresh machine needs: `make run` and `make test`. Each installs what is
# missing, configures and builds first.
PRESET ?= default
CONFIGURE_FLAGS := $(if $(CI),-DTFD_WERROR=ON)

.PHONY: deps configure build run test test-sanitize demo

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

# The whole flow on this machine in a sandbox home: generated fonts test-installed into its Temp
# folder, then the program run there interactively. The sandbox is removed when it ends.
demo: build
	@bash scripts/demo.sh build/bin
