# make        builds the builder (build/native/ferry) and the stub (build/win32/ferry-stub.exe),
#             with its 64-bit twin for fast Wine tests (build/win64/ferry-stub.exe), and the
#             builder for Windows (build/builder-win64/ferry.exe)
# make test   runs every test: native unit tests and the end-to-end tests under Wine
# make demo   builds the example product's installer and runs it under Wine
# make asan   runs the native tests under AddressSanitizer and UBSan
# make bench  prints the benchmark table
# make fuzz   runs every fuzz target for FUZZ_SECONDS (default 60) each
.PHONY: all setup native win32 win64 builder-win64 test demo asan bench fuzz clean

all: native win32 win64 builder-win64

setup:
	@bash scripts/setup.sh

native: setup
	@cmake --preset native >/dev/null
	@cmake --build --preset native

win32: setup
	@cmake --preset win32 >/dev/null
	@cmake --build --preset win32

win64: setup
	@cmake --preset win64 >/dev/null
	@cmake --build --preset win64

builder-win64: setup
	@cmake --preset builder-win64 >/dev/null
	@cmake --build --preset builder-win64

test: all
	@ctest --preset native -j2

asan: setup
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan
	@ctest --preset asan -E '^e2e\.'

demo: all
	@bash examples/hello/demo.sh

bench: all
	@bash bench/run.sh

fuzz: setup
	@bash scripts/fuzz.sh

clean:
	rm -rf build/native build/win32 build/win64 build/builder-win64 build/asan build/fuzz
