# The two set-up commands: `make run` and `make test`. Both install whatever
# Debian packages are missing first (tools/bootstrap.sh), then build.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all bootstrap configure build run test bench sanitize clean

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

bench: bootstrap
	@cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DLASMIRA_BUILD_TESTS=OFF
	@cmake --build build-bench -j $(JOBS)
	@bash bench/run_all.sh build-bench

# Modules below the user interface and their tests under ASan + UBSan.
sanitize: bootstrap
	@cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLASMIRA_SANITIZE=ON \
	  -DLASMIRA_BUILD_GUI=OFF -DLASMIRA_BUILD_BENCH=OFF
	@cmake --build build-asan -j $(JOBS)
	@cd build-asan && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) build-bench build-asan
