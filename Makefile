# plenkor: build, test and demo.
#   make test   core GoogleTest suite, then the R package's testthat suite
#   make demo   install the package and run the documented examples
#   make bench  the benchmark table (bench/bench.R), also written under bench/results/
#   make valgrind  memory check of the R layer's calls (needs valgrind)
R       ?= R
RSCRIPT ?= Rscript
JOBS    ?= 2
BUILD   := build
# The test suite installs into a private library so that it never touches the
# user's installed copy (and several checkouts can test side by side).
TESTLIB := $(CURDIR)/$(BUILD)/Rlib

.PHONY: test demo bench deps core-test r-install-test r-test valgrind install clean

test: deps core-test r-test

deps:
	@tools/install-deps.sh cpp11 testthat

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
docs:
	@tools/install-deps.sh roxygen2
	$(RSCRIPT) -e 'roxygen2::roxygenise(roclets = c("rd", "namespace"), load_code = roxygen2::load_source)'

# Checks the tarball a user would get, not the working tree.
check: deps
	@mkdir -p $(BUILD)/check
	cd $(BUILD)/check && $(R) CMD build $(CURDIR)
	cd $(BUILD)/check && _R_CHECK_FORCE_SUGGESTS_=false MAKEFLAGS=-j$(JOBS) \
	  $(R) CMD check --no-manual plenkor_$(VERSION).tar.gz

r-install-test: deps
	@mkdir -p $(TESTLIB)
	MAKEFLAGS=-j$(JOBS) $(R) CMD INSTALL --preclean --no-multiarch -l $(TESTLIB) .
	@rm -f src/*.o src/lib/*.o core/src/*.o src/*.so

r-test: r-install-test
	R_LIBS="$(TESTLIB)" $(RSCRIPT) tools/run-testthat.R

# Definite leaks count as errors; R itself leaves "possibly lost" blocks.
valgrind: r-install-test
	R_LIBS="$(TESTLIB)" $(R) -d "valgrind --leak-check=full --errors-for-leak-kinds=definite --error-exitcode=1" \
	  --vanilla --slave -f tools/valgrind-calls.R

install: deps
	MAKEFLAGS=-j$(JOBS) $(R) CMD INSTALL --preclean --no-multiarch .
	@rm -f src/*.o src/lib/*.o core/src/*.o src/*.so

demo: install
	$(RSCRIPT) tools/demo.R

# Runs on the package in the private library; the peers (igraph, dagitty,
# bnlearn, pcalg) are used where installed. BENCH_LARGE=1 adds n = 10^7.
FLOOR := $(BUILD)/bench/floor.so

$(FLOOR): bench/floor.cpp
	@mkdir -p $(BUILD)/bench
	cp bench/floor.cpp $(BUILD)/bench/floor.cpp
	cd $(BUILD)/bench && $(R) CMD SHLIB -o floor.so floor.cpp >/dev/null

bench: r-install-test $(FLOOR)
	R_LIBS="$(TESTLIB)" $(RSCRIPT) bench/bench.R $(FLOOR)

clean:
	rm -rf $(BUILD) src/*.o src/lib/*.o core/src/*.o src/*.so
