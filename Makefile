# The two set-up commands: `make run` and `make test`. Both install whatever
# Debian packages are missing first (tools/bootstrap.sh), then build.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all bootstrap configure build run test bench sanitize fuzz clean install package

all: build

bootstrap:
	@bash tools/bootstrap.sh

configure: bootstrap
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/src/app/lasmira

test: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# Installs into CMAKE_INSTALL_PREFIX (/usr/local unless configured otherwise).
install: build
	@cmake --install $(BUILD)

# The Debian package build/lasmira_<version>_<arch>.deb, then its check.
package: build
	@rm -f $(BUILD)/lasmira_*.deb
	@cd $(BUILD) && cpack -G DEB && ctest --output-on-failure -R '^package\.deb$$'

bench: bootstrap
	@cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DLASMIRA_BUILD_TESTS=OFF
	@cmake --build build-bench -j $(JOBS)
	@bash bench/run_all.sh build-bench

# Modules below the user interface and their tests under ASan + UBSan; the
# first finding of either fails the test (no recovery, halt on error).
SANITIZER_ENV = ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

sanitize: bootstrap
	@cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLASMIRA_SANITIZE=ON \
	  -DLASMIRA_BUILD_GUI=OFF -DLASMIRA_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	@cmake --build build-asan -j $(JOBS)
	@cd build-asan && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)

# The libFuzzer targets (clang) in build-fuzz; how to run them: fuzz/README.md.
fuzz: bootstrap
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DLASMIRA_FUZZ=ON \
	  -DLASMIRA_BUILD_TESTS=OFF -DLASMIRA_BUILD_BENCH=OFF -DLASMIRA_BUILD_GUI=OFF
	@cmake --build build-fuzz -j $(JOBS)

clean:
	rm -rf $(BUILD) build-bench build-asan build-fuzz
