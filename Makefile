# Thin wrapper over the CMake presets. The two commands a newcomer needs:
#   make run    install what is missing, build, and run against the virtual controller
#   make test   install what is missing, build, and run every test
.PHONY: all deps build run test test-debug test-asan test-tsan bench fuzz format clean screenshots \
	package

FUZZ_SECONDS ?= 60

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake --preset release >/dev/null
	cmake --build --preset release

# The Debian package of the release build: build/halovane_<version>_<arch>.deb.
package: build
	cpack --config build/release/CPackConfig.cmake -B build/release/cpack
	cp build/release/cpack/halovane_*.deb build/
	@ls -l build/halovane_*.deb

run: build
	@bash scripts/run-demo.sh build/release

test: deps test-debug test-asan test-tsan

test-debug:
	cmake --preset debug >/dev/null
	cmake --build --preset debug
	ctest --preset debug

test-asan:
	cmake --preset asan >/dev/null
	cmake --build --preset asan
	ctest --preset asan

test-tsan:
	cmake --preset tsan >/dev/null
	cmake --build --preset tsan
	ctest --preset tsan

bench: build
	@bash scripts/run-bench.sh build/release

screenshots: build
	@bash scripts/screenshots.sh build/release

fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz
	@bash scripts/run-fuzz.sh build/fuzz $(FUZZ_SECONDS)

format:
	@find src tools tests bench -name '*.cpp' -o -name '*.h' | grep -v /generated/ | xargs -r clang-format -i

clean:
	rm -rf build
