# plenkor: build, test and demo.
#   make test   the format check, the core GoogleTest suite, then the R package's testthat suite
#   make format  format the C++ sources (core/, src/) with clang-format
#   make demo   install the package and run the documented examples
#   make bench  the benchmark table (bench/bench.R), also written under bench/results/
#   make search-driver  the core search alone, without R (bench/search-driver.cpp)
#   make valgrind  memory check of the R layer's calls (installs valgrind)
#   make sanitize  both suites built with AddressSanitizer and UBSan (installs clang)
#   make fuzz      fuzz the ruletable parser and the search (FUZZ_SECONDS, default 300)
R       ?= R
RSCRIPT ?= Rscript
JOBS    ?= 2
BUILD   := build
# The test suite installs into a private library so that it never touches the
# user's installed copy (and several checkouts can test side by side).
TESTLIB := $(CURDIR)/$(BUILD)/Rlib

.PHONY: test demo bench search-driver deps core-test r-install-test r-test valgrind sanitize sanitizer-tools fuzz install clean format format-check format-tools

test: deps format-check core-test r-test

deps:
	@tools/install-deps.sh cpp11 testthat future future.apply

# Every C++ file of the core and the R interface is formatted by the committed
# .clang-format; format-check fails, naming the lines, where one is not.
CXX_SOURCES = $(shell find core src -name '*.cpp' -o -name '*.h')
# Expanded only when a recipe uses it, after format-tools has installed it.
CLANG_FORMAT = $(shell command -v clang-format || ls /usr/bin/clang-format-[0-9]* 2>/dev/null | \
  sort -t- -k3 -n | tail -n 1)

format-tools:
	@tools/install-deps.sh --format

format-check: format-tools
	$(CLANG_FORMAT) --dry-run --Werror $(CXX_SOURCES)

format: format-tools
	$(CLANG_FORMAT) -i $(CXX_SOURCES)

core-test: deps
	cmake -S core -B $(BUILD)/core -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD)/core -j $(JOBS)
	ctest --test-dir $(BUILD)/core --output-on-failure

# Generated sources. R/wrappers.R is written by the package itself from its
# metadata, and a test fails when the committed copy differs; NAMESPACE and
# man/ are generated from R/wrappers.R by roxygen2 and committed, so that
# installing needs no roxygen2. Regenerate in this order after changing the
# metadata: make wrappers docs.
#   make wrappers  regenerate R/wrappers.R from the package built into build/Rlib
#   make docs      regenerate NAMESPACE and man/ from R/wrappers.R
#   make check     build the source tarball and run R CMD check on it
.PHONY: wrappers docs check
VERSION := $(shell sed -n 's/^Version: *//p' DESCRIPTION)

wrappers: r-install-test
	R_LIBS="$(TESTLIB)" $(RSCRIPT) -e 'text <- .Call(plenkor:::wrap__make_plenkor_wrappers, TRUE, "plenkor")' \
	  -e 'cat(text, file = "R/wrappers.R", sep = "")'

# The R files are sourced, not compiled: the docs come from them alone.
# roxygen2 resolves a link such as [coordinates()] among the installed
# packages; with this package's current build first on the library path, the
# link names its own topic rather than a peer's of the same name.
docs: r-install-test
	@tools/install-deps.sh roxygen2
	R_LIBS="$(TESTLIB)" $(RSCRIPT) -e 'roxygen2::roxygenise(roclets = c("rd", "namespace"), load_code = roxygen2::load_source)'

# Checks the tarball a user would get, not the working tree; building it
# renders the vignette, which needs knitr, rmarkdown and pandoc.
check: deps
	@tools/install-deps.sh knitr rmarkdown
	@mkdir -p $(BUILD)/check
	cd $(BUILD)/check && $(R) CMD build $(CURDIR)
	cd $(BUILD)/check && _R_CHECK_FORCE_SUGGESTS_=false MAKEFLAGS=-j$(JOBS) \
	  $(R) CMD check --no-manual plenkor_$(VERSION).tar.gz

r-install-test: deps
	@mkdir -p $(TESTLIB)
	MAKEFLAGS=-j$(JOBS) $(R) CMD INSTALL --preclean --no-multiarch -l $(TESTLIB) .
	@rm -f src/*.o src/lib/*.o src/door/*.o core/src/*.o src/*.so

r-test: r-install-test
	R_LIBS="$(TESTLIB)" $(RSCRIPT) tools/run-testthat.R

# Definite leaks count as errors; R itself leaves "possibly lost" blocks.
valgrind: r-install-test
	@tools/install-deps.sh --valgrind
	R_LIBS="$(TESTLIB)" $(R) -d "valgrind --leak-check=full --errors-for-leak-kinds=definite --error-exitcode=1" \
	  --vanilla --slave -f tools/valgrind-calls.R

# Sanitizers and fuzzing use Debian's clang and its runtimes.
# Expanded only when a recipe uses it, after sanitizer-tools has installed it.
CLANGXX = $(shell command -v clang++ || ls /usr/bin/clang++-[0-9]* 2>/dev/null | \
  sort -t- -k2 -n | tail -n 1)
FUZZ_SECONDS ?= 300

# The fuzz target checks every input it is given; new inputs that reach new
# code go to build/fuzz/corpus, and an input that fails is written to
# build/fuzz/findings/ (copy it to core/fuzz/regressions/ once mended, where
# the core suite replays it).
sanitizer-tools: deps
	@tools/install-deps.sh --sanitizers

# Both suites with AddressSanitizer and UBSan, as the checks of R packages on
# their public archive run them: the package is built with the sanitizers into
# its own library and R runs with the sanitizer runtime preloaded (R itself is
# not instrumented). Leak detection is off in R: R keeps memory until exit by
# design, which LeakSanitizer would report on every run; leaks are what
# `make valgrind` checks. Every report, also in the test's child processes,
# ends that process and is written to $(ASAN_LOGS), which must stay empty.
SANITIZE_FLAGS := -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
ASANLIB := $(CURDIR)/$(BUILD)/Rlib-asan
ASAN_LOGS := $(CURDIR)/$(BUILD)/sanitize-logs
sanitize: sanitizer-tools
	cmake -S core -B $(BUILD)/core-asan -DPLENKOR_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER="$(CLANGXX)" >/dev/null
	cmake --build $(BUILD)/core-asan -j $(JOBS)
	@rm -rf $(ASAN_LOGS) && mkdir -p $(ASAN_LOGS) $(ASANLIB)
	ASAN_OPTIONS=log_path=$(ASAN_LOGS)/core UBSAN_OPTIONS=print_stacktrace=1:log_path=$(ASAN_LOGS)/core \
	  ctest --test-dir $(BUILD)/core-asan --output-on-failure
	printf 'CXX17 = %s %s -shared-libasan\nCXX17FLAGS = -g -O1\nSHLIB_CXX17LD = %s %s -shared-libasan\n' \
	  "$(CLANGXX)" "$(SANITIZE_FLAGS)" "$(CLANGXX)" "$(SANITIZE_FLAGS)" > $(BUILD)/Makevars-asan
	# The library loads only into a process that starts with the sanitizer
	# runtime, so the installer's own load test is skipped; the suite loads it.
	R_MAKEVARS_USER=$(CURDIR)/$(BUILD)/Makevars-asan MAKEFLAGS=-j$(JOBS) \
	  $(R) CMD INSTALL --preclean --no-multiarch --no-test-load -l $(ASANLIB) .
	@rm -f src/*.o src/lib/*.o src/door/*.o core/src/*.o src/*.so
	LD_PRELOAD=$$($(CLANGXX) -print-file-name=libclang_rt.asan-x86_64.so) \
	  ASAN_OPTIONS=detect_leaks=0:log_path=$(ASAN_LOGS)/r \
	  UBSAN_OPTIONS=print_stacktrace=1:log_path=$(ASAN_LOGS)/r \
	  R_LIBS="$(ASANLIB)" $(RSCRIPT) tools/run-testthat.R
	@if [ -n "$$(ls -A $(ASAN_LOGS))" ]; then cat $(ASAN_LOGS)/*; \
	  echo "sanitizers reported the findings above" >&2; exit 1; fi
	@echo "sanitize: no sanitizer reports"

fuzz: sanitizer-tools
	cmake -S core -B $(BUILD)/fuzz -DPLENKOR_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER="$(CLANGXX)" >/dev/null
	cmake --build $(BUILD)/fuzz -j $(JOBS) --target fuzz_reach
	@mkdir -p $(BUILD)/fuzz/corpus $(BUILD)/fuzz/findings
	$(BUILD)/fuzz/fuzz_reach -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 \
	  -max_len=4096 -print_final_stats=1 -artifact_prefix=$(BUILD)/fuzz/findings/ \
	  $(BUILD)/fuzz/corpus core/fuzz/corpus

install: deps
	MAKEFLAGS=-j$(JOBS) $(R) CMD INSTALL --preclean --no-multiarch .
	@rm -f src/*.o src/lib/*.o src/door/*.o core/src/*.o src/*.so

demo: install
	$(RSCRIPT) tools/demo.R

# Runs on the package in the private library; the peers (igraph, dagitty,
# bnlearn, pcalg) are used where installed. BENCH_LARGE=1 adds n = 10^7.
FLOOR := $(BUILD)/bench/floor.so

$(FLOOR): bench/floor.cpp bench/floor.h
	@mkdir -p $(BUILD)/bench
	cp bench/floor.cpp bench/floor.h $(BUILD)/bench/
	cd $(BUILD)/bench && $(R) CMD SHLIB -o floor.so floor.cpp >/dev/null

bench: r-install-test $(FLOOR)
	R_LIBS="$(TESTLIB)" $(RSCRIPT) bench/bench.R $(FLOOR)

# The core's search alone, without R, built with R's compiler flags (see the
# file's head for its use): make search-driver, then
# taskset -c 1 build/bench/search-driver 1000000 15
SEARCH_DRIVER := $(BUILD)/bench/search-driver
CORE_SOURCES := $(wildcard core/src/*.cpp)

$(SEARCH_DRIVER): bench/search-driver.cpp bench/floor.h $(CORE_SOURCES) $(wildcard core/src/*.h)
	@mkdir -p $(BUILD)/bench
	$(shell $(R) CMD config CXX17) $(shell $(R) CMD config CXX17FLAGS) -std=gnu++17 -Icore/src \
	  -o $@ bench/search-driver.cpp $(CORE_SOURCES)

search-driver: $(SEARCH_DRIVER)

clean:
	rm -rf $(BUILD) src/Makevars src/*.o src/lib/*.o src/door/*.o core/src/*.o src/*.so
