# Thin driver over CMake. `make` builds everything into dist/, `make test`
# builds and runs every test, `make demo` builds only what the demo runs and
# shows the sample launcher working. Each installs the Debian packages it needs
# when missing.

BUILD  ?= build
DIST   ?= dist
JOBS   ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release

PREFIX ?= /usr/local

.PHONY: all deps deps-e2e host i686 x64 test test-unit test-e2e test-i686 demo demo-packager demo-wine fuzz \
	clean install deb

all: deps host i686 x64

deps:
	@scripts/install-deps.sh

deps-e2e:
	@scripts/install-deps.sh --e2e

$(BUILD)/%/CMakeCache.txt:
	@true

# The three build trees, each configured by one line.
CONFIGURE_host = cmake -S . -B $(BUILD)/host $(CMAKE_FLAGS) -DTOVEMIRA_DIST_DIR=$(abspath $(DIST)) >/dev/null
CONFIGURE_i686 = cmake -S . -B $(BUILD)/i686 $(CMAKE_FLAGS) --no-warn-unused-cli \
	-DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686.cmake >/dev/null
CONFIGURE_x64  = cmake -S . -B $(BUILD)/x64 $(CMAKE_FLAGS) --no-warn-unused-cli \
	-DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-x86_64.cmake >/dev/null

host: deps
	$(CONFIGURE_host)
	cmake --build $(BUILD)/host -j $(JOBS)
	@mkdir -p $(DIST)
	cp $(BUILD)/host/tools/tovemira $(DIST)/

i686: deps
	$(CONFIGURE_i686)
	cmake --build $(BUILD)/i686 -j $(JOBS)
	@mkdir -p $(DIST)
	cp $(BUILD)/i686/tovemira-launcher.exe $(BUILD)/i686/tovemira-launcher-console.exe $(BUILD)/i686/sample.exe \
		$(BUILD)/i686/sample.jar $(DIST)/

x64: deps
	$(CONFIGURE_x64)
	cmake --build $(BUILD)/x64 -j $(JOBS)
	@mkdir -p $(DIST)
	cp $(BUILD)/x64/tovemira-launcher-x64.exe $(BUILD)/x64/tovemira-launcher-console-x64.exe \
		$(BUILD)/x64/tools/tovemira.exe $(DIST)/

# bin/tovemira and the stubs in share/tovemira/ under PREFIX (DESTDIR is
# honoured, as usual).
install: all
	cmake --install $(BUILD)/host --prefix $(PREFIX)

# A Debian package of the same tree under /usr, written to dist/.
deb: all
	cd $(BUILD)/host && cpack -G DEB -B $(abspath $(DIST))/deb
	cp $(DIST)/deb/*.deb $(DIST)/

# Every test, then the i686 product itself (last: it turns on the emulation
# that slows any Wine prefix made meanwhile). TEST_I686=0 leaves it out.
TEST_I686 ?= 1
# Two at a time; the Wine suites run alone (their rows time what they see).
test: all deps-e2e
	ctest --test-dir $(BUILD)/host --output-on-failure -j $(JOBS)
ifneq ($(TEST_I686),0)
	scripts/test-i686.sh $(BUILD) $(DIST)
endif

test-unit: host
	ctest --test-dir $(BUILD)/host --output-on-failure -L unit

# The real x86_64 launcher under 64-bit Wine on a private Xvfb display.
test-e2e: all deps-e2e
	ctest --test-dir $(BUILD)/host --output-on-failure -L e2e

# The i686 launcher and an i686 stand-in runtime under 32-bit Wine, through
# qemu-i386-static: seven rows of the Wine suite (about a minute a process;
# see scripts/test-i686.sh). Sets the machine up first; the last step of
# `make test`.
test-i686: all deps-e2e
	scripts/test-i686.sh $(BUILD) $(DIST)

# Every fuzz target for FUZZ_SECONDS each (`make test` gives each a short run).
FUZZ_SECONDS ?= 300
fuzz: host
	tests/fuzz/run_fuzzers.sh --bin $(BUILD)/host/tests/fuzz/libfuzzer --work $(BUILD)/fuzz-run \
		--seconds $(FUZZ_SECONDS)

# The sample launcher built by the packager, its inspection and the JAR inside
# it started by the machine's own Java runtime (demo-packager); then Wine is
# installed and the launcher itself (its x86_64 twin) started under it
# (demo-wine). Only the targets the demo runs are built: the packager, the
# i686 stub and the sample's JAR, the x86_64 stub and the stand-in runtime and
# helper programs scripts/demo_wine.py uses. No test, fuzzer or console stub.
DEMO_HOST_TARGETS = tovemira
DEMO_I686_TARGETS = tovemira-launcher tovemira-sample
DEMO_X64_TARGETS  = tovemira-launcher e2e_javaw e2e_java e2e_jli e2e_jvm e2e_runner e2e_dialog_watch

demo: demo-packager demo-wine

demo-packager: deps
	$(CONFIGURE_host)
	cmake --build $(BUILD)/host -j $(JOBS) --target $(DEMO_HOST_TARGETS)
	$(CONFIGURE_i686)
	cmake --build $(BUILD)/i686 -j $(JOBS) --target $(DEMO_I686_TARGETS)
	@mkdir -p $(DIST)
	cp $(BUILD)/host/tools/tovemira $(BUILD)/i686/tovemira-launcher.exe $(BUILD)/i686/sample.jar $(DIST)/
	$(DIST)/tovemira wrap examples/sample/tovemira.toml --stub $(DIST)/tovemira-launcher.exe \
		--jar $(DIST)/sample.jar -o $(DIST)/sample-wrapped.exe
	$(DIST)/tovemira inspect $(DIST)/sample-wrapped.exe
	java -jar $(DIST)/sample-wrapped.exe --selftest

demo-wine: demo-packager deps-e2e
	$(CONFIGURE_x64)
	cmake --build $(BUILD)/x64 -j $(JOBS) --target $(DEMO_X64_TARGETS)
	cp $(BUILD)/x64/tovemira-launcher-x64.exe $(DIST)/
	PYTHONPATH=$(CURDIR)/tests python3 scripts/demo_wine.py --dist $(DIST) --windows-build $(BUILD)/x64 --work $(BUILD)/demo

clean:
	rm -rf $(BUILD) $(DIST)
