# plenkor: build, test and demo.
#   make test   core GoogleTest suite, then the R package's testthat suite
#   make demo   install the package and run the documented examples
#   make valgrind  memory check of the R layer's calls (needs valgrind)
R       ?= R
RSCRIPT ?= Rscript
JOBS    ?= 2
BUILD   := build
# The test suite installs into a private library so that it never touches the
# user's installed copy (and several checkouts can test side by side).
TESTLIB := $(CURDIR)/$(BUILD)/Rlib

.PHONY: test demo deps core-test r-install-test r-test valgrind install clean

test: deps core-test r-test

deps:
	@tools/install-deps.sh cpp11 testthat

core-test: deps
	cmake -S core -B $(BUILD)/core -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD)/core -j $(JOBS)
	ctest --test-dir $(BUILD)/core --output-on-failure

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

clean:
	rm -rf $(BUILD) src/*.o src/lib/*.o core/src/*.o src/*.so
