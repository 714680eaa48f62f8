# Wraps CMake. Plain `make` (and install, package) builds, and installs
# nothing: the program, the demo and trace tools, and the tests and
# benchmarks where their libraries are there. `make demo`, `make test`,
# sanitize, bench, fuzz and screenshot first install what they are missing
# through tools/install-deps.sh, each only what it needs (the demo: what
# builds and runs the program; the tests: that and the test libraries;
# `make deps`: everything CI uses), so that they do all the set-up on a
# fresh Debian machine.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
PORTABLE_BUILD ?= build-portable
PREFIX ?= /usr/local
DESTDIR ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
# CI: warnings are errors, and a build without the end-to-end tests fails.
ifneq ($(CI),)
CMAKE_FLAGS += -DQM_WERROR=ON -DQM_REQUIRE_E2E=ON
endif

.PHONY: all build deps test test-portable sanitize demo install uninstall format format-check clean bench fuzz package screenshot windows windows-zip test-windows

all: build

# The recipes here run one after another; CMake builds in parallel (JOBS).
.NOTPARALLEL:
# A configuration that fails leaves no cache behind, so the next run of make
# configures again and shows why.
.DELETE_ON_ERROR:

deps:
	@sh tools/install-deps.sh ci

CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS)
$(BUILD)/CMakeCache.txt:
	$(CONFIGURE)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Configured again first: the test libraries may have been installed since
# the build was configured (by make demo, without them). No test found is
# a failure, not a pass.
test:
	@sh tools/install-deps.sh test
	$(CONFIGURE) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

# The whole suite, end-to-end tests included, on the build for systems
# without Linux's own calls (QM_PORTABLE: every portable way in place of a
# Linux-only call, as macOS and the BSDs build it), in its own build folder.
test-portable:
	@sh tools/install-deps.sh test
	cmake -S . -B $(PORTABLE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQM_PORTABLE=ON -DQM_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	cmake --build $(PORTABLE_BUILD) -j $(JOBS)
	cd $(PORTABLE_BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

# The tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	@sh tools/install-deps.sh test
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DQM_SANITIZE=ON \
	  $(CMAKE_FLAGS) >/dev/null
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure --no-tests=error -j $(JOBS)

# Builds only the program and the demo folder's tool; the saves are made
# anew in $(BUILD)/demo each time.
demo:
	@sh tools/install-deps.sh demo
	@[ -f $(BUILD)/CMakeCache.txt ] || { echo "$(CONFIGURE)"; $(CONFIGURE); }
	cmake --build $(BUILD) -j $(JOBS) --target quartermaster mkdemo
	rm -rf $(BUILD)/demo
	$(BUILD)/mkdemo $(BUILD)/demo
	@# The editor ends with status 1 on every exit, a normal quit included;
	@# any other status (2: it could not start on this terminal) fails.
	cd $(BUILD)/demo && { ../quartermaster; status=$$?; [ $$status -eq 1 ] || exit $$status; }

# Remakes docs/roster.png, the README's picture, from a real run.
screenshot:
	CMAKE_FLAGS="$(CMAKE_FLAGS)" JOBS=$(JOBS) sh tools/screenshot.sh $(BUILD)

# The program is installed stripped. The installation holds its manifest,
# $(PREFIX)/share/quartermaster/install-manifest under DESTDIR, and
# uninstall, given the same DESTDIR and PREFIX, removes exactly what it
# lists: the files that install put there (unless changed since), the
# manifest, and the folders it made, once empty. Uninstall needs no build:
# it works after make clean and from a fresh clone.
install: build
	@sh tools/install.sh install "$(BUILD)" "$(DESTDIR)" "$(PREFIX)"

uninstall:
	@sh tools/install.sh uninstall "$(BUILD)" "$(DESTDIR)" "$(PREFIX)"

# The speed figures, printed as a table with their goals (bench/). Not
# part of `make test`. BENCH_ARGS picks parts: keys bytes startup idle.
BENCH_ARGS ?=
bench:
	@sh tools/install-deps.sh test libbenchmark-dev
	$(CONFIGURE) -DQM_BENCH=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target qm_bench
	$(BUILD)/bench/qm_bench $(BENCH_ARGS)

FORMAT_FILES = $(shell git ls-files '*.cpp' '*.h' 2>/dev/null)
format:
	clang-format -i $(FORMAT_FILES)

format-check:
	clang-format --dry-run --Werror $(FORMAT_FILES)

# Fuzzes whole runs of the editor (a save, then keys: recognition, the scan,
# the roster, the editors and the save-back, the save on disk checked after
# each) for FUZZ_SECONDS, then keeps the inputs that add coverage in
# tests/fuzz/corpus, which `make test` runs as regression tests. With
# FUZZ_TARGET=apply, set, keys or params, the same for that target
# (tests/fuzz/targets.h), its inputs kept in tests/fuzz/corpus-TARGET.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 300
FUZZ_TARGET ?= save
FUZZ_KEPT = tests/fuzz/corpus$(if $(filter save,$(FUZZ_TARGET)),,-$(FUZZ_TARGET))
fuzz:
	@sh tools/install-deps.sh demo clang
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DQM_FUZZ=ON \
	  -DQM_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_$(FUZZ_TARGET) fuzz_seeds
	rm -rf $(FUZZ_BUILD)/seeds-$(FUZZ_TARGET)
	$(FUZZ_BUILD)/fuzz_seeds $(FUZZ_BUILD)/seeds-$(FUZZ_TARGET) \
	  $(filter-out save,$(FUZZ_TARGET))
	mkdir -p $(FUZZ_BUILD)/corpus-$(FUZZ_TARGET)
	$(FUZZ_BUILD)/fuzz_$(FUZZ_TARGET) -max_total_time=$(FUZZ_SECONDS) \
	  -max_len=40000 -fork=$(JOBS) -artifact_prefix=$(FUZZ_BUILD)/ \
	  $(FUZZ_BUILD)/corpus-$(FUZZ_TARGET) $(FUZZ_BUILD)/seeds-$(FUZZ_TARGET)
	$(FUZZ_BUILD)/fuzz_$(FUZZ_TARGET) -merge=1 $(FUZZ_KEPT) \
	  $(FUZZ_BUILD)/corpus-$(FUZZ_TARGET)

# The Windows build: a static quartermaster.exe made with mingw-w64
# (cmake/mingw-w64-x86_64.cmake), its zip, and its tests run under wine
# (wine64), in one wine prefix of the build's own (tools/test-windows.sh),
# the end-to-end tests among them.
WINDOWS_BUILD ?= build-windows
WINDOWS_DEPS = g++-mingw-w64-x86-64-posix wine64
$(WINDOWS_BUILD)/CMakeCache.txt:
	@sh tools/install-deps.sh demo $(WINDOWS_DEPS)
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake $(CMAKE_FLAGS)

windows: $(WINDOWS_BUILD)/CMakeCache.txt
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target quartermaster

windows-zip: windows
	cmake --build $(WINDOWS_BUILD) --target windows_zip

# The end-to-end tests run from the Linux build's test_e2e, configured
# again as for make test, with the Windows exe under wine in the terminal.
test-windows: $(WINDOWS_BUILD)/CMakeCache.txt
	@sh tools/install-deps.sh test $(WINDOWS_DEPS)
	$(CONFIGURE) >/dev/null
	sh tools/test-windows.sh $(WINDOWS_BUILD) $(JOBS) $(BUILD)

package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(PORTABLE_BUILD) $(WINDOWS_BUILD)
