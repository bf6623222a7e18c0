# The two commands a user needs:
#   make demo   builds the module and runs the demo
#   make test   builds the module and runs every test
#   make docs   builds the documentation site into build/docs and runs its examples
# Both work inside a virtual environment in this checkout (.venv) and leave the
# user's own site-packages alone.

PYTHON    ?= python3
VENV      ?= .venv
BUILD_DIR ?= build/venv
VPY       := $(VENV)/bin/python
# Compile jobs: every core, but no more than four on a shared machine. An
# empty JOBS counts as none given: `-j` alone would be unbounded.
override JOBS := $(or $(strip $(JOBS)),$(shell n=$$(nproc 2>/dev/null || echo 2); [ $$n -gt 4 ] && n=4; echo $$n))
CMAKE_BUILD_PARALLEL_LEVEL ?= $(JOBS)
export CMAKE_BUILD_PARALLEL_LEVEL
# The suite's worker processes (pytest-xdist), as many as compile jobs: the
# suite spends much of its time in child interpreters and native checks that
# one process leaves waiting. TEST_JOBS=1 runs it in this process alone.
TEST_JOBS ?= $(JOBS)
PYTEST_JOBS := $(if $(filter 1,$(TEST_JOBS)),,-n $(TEST_JOBS))
TOOLS  := $(VENV)/.tools-installed
# The system's CMake where it has one, else the one the tools step puts into
# the environment from PyPI, so that a machine with only a compiler builds.
CMAKE  := $(or $(shell command -v cmake 2>/dev/null),$(abspath $(VENV))/bin/cmake)
CTEST  := $(dir $(CMAKE))ctest
BUILT  := $(VENV)/.ocelot-installed
SOURCES := $(shell find bindings ciphers hashes codecs -name '*.cpp' -o -name '*.h' -o -name '*.map') $(wildcard cmake/*) $(shell find stubs -type f) \
           $(wildcard src/ocelot_crypto/*) CMakeLists.txt pyproject.toml docs/reference.md

.PHONY: demo test levels docs build sanitize tsan core-test matrix newest fuzz dist dist-check old-system typecheck bench bench-regression bench-abi3 clean

demo: $(BUILT)
	$(VPY) examples/demo.py

test: $(BUILT)
	$(VPY) -m pytest -q $(PYTEST_JOBS)

build: $(BUILT)

# The tests of the ciphers, their modes and SHA-1 once more at each SIMD
# level below the processor's own (OCELOT_MAX_ISA, ciphers/util/cpu_features.cpp):
# make test runs them with every form this processor has, these with the
# SSE2 forms alone and then with none, the forms another processor would
# pick. The native checks are left out: they hold every form to the portable
# one themselves, whatever the level.
LEVELS ?= sse2 portable
LEVEL_TESTS ?= tests/test_block_ciphers.py tests/test_objects_modes.py tests/test_objects_ciphers.py \
    tests/test_des.py tests/test_idea_lanes.py tests/test_feistel.py tests/test_rc5_lanes.py \
    tests/test_variants.py tests/test_hashes.py
levels: $(BUILT)
	@status=0; for level in $(LEVELS); do \
	    echo "levels: OCELOT_MAX_ISA=$$level"; \
	    OCELOT_MAX_ISA=$$level $(VPY) -m pytest -q -p no:cacheprovider $(PYTEST_JOBS) -k 'not native' $(LEVEL_TESTS) \
	        || status=1; \
	done; exit $$status

# The documentation site into build/docs (Sphinx, warnings as errors), then
# every example of README.md and docs/ run as the page shows it
# (tools/run_doc_examples.py).
DOCS := $(VENV)/.docs-installed
# The docs extra's requirements, as the installed package's metadata lists
# them, so that the package is not built a second time for them.
$(DOCS): $(BUILT)
	$(VPY) -c 'import importlib.metadata as m; print("\n".join(r.split(";")[0] for r in m.requires("ocelot-crypto") if "extra == \"docs\"" in r))' \
	    > $(VENV)/docs-requirements.txt
	$(VPY) -m pip install --quiet --disable-pip-version-check -r $(VENV)/docs-requirements.txt
	touch $@
docs: $(DOCS)
	@# -E: every page read again, so that the reference is the installed build's
	$(VPY) -m sphinx -E -W --keep-going -q -b html -d build/docs-doctrees docs build/docs
	$(VPY) tools/run_doc_examples.py README.md docs

$(VPY):
	$(PYTHON) -m venv $(VENV)

# The build backend, so that builds reuse build/ instead of a throw-away tree;
# test and bench dependencies come from the project's own extras.
$(TOOLS): pyproject.toml | $(VPY)
	@# an old system's venv has a pip without --config-settings (pip 22.1 added it)
	$(VPY) -m pip install --quiet --disable-pip-version-check --upgrade 'pip>=23'
	$(VPY) -m pip install --quiet --disable-pip-version-check 'scikit-build-core>=0.11'
	command -v cmake >/dev/null || $(VPY) -m pip install --quiet --disable-pip-version-check 'cmake>=3.18'
	touch $@

# Installs the project as a user's pip would (the test extra included), with
# the CMake build kept in build/ so that a rebuild compiles only what changed.
$(BUILT): $(TOOLS) $(SOURCES)
	@# the distribution's name until 0.1.0 was ocelot; an old install of it would own the same module file
	@$(VPY) -m pip uninstall --quiet --yes ocelot 2>/dev/null || true
	$(VPY) -m pip install --quiet --disable-pip-version-check --no-build-isolation \
	    --config-settings=build-dir=$(BUILD_DIR) --config-settings=cmake.define.OCELOT_WERROR=ON '.[test,dask]'
	touch $@

# The whole suite once more against a build with AddressSanitizer and
# UndefinedBehaviorSanitizer. The interpreter itself is not instrumented, so
# the sanitizer runtime is preloaded; any report fails the run. Built with the
# tests' hooks (bindings/flat/fault_hook.h), so that the tests which hold a call open
# run against this build too. A peer library opened with RTLD_DEEPBIND would
# stop the sanitizer runtime, so pycryptodome is told not to ask for it.
ASAN_DIR ?= build/sanitize
sanitize: $(BUILT)
	$(CMAKE) -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DOCELOT_SANITIZE=ON -DOCELOT_FAULT_INJECTION=ON -DOCELOT_WERROR=ON \
	    -DPython_EXECUTABLE=$(abspath $(VPY)) > /dev/null
	$(CMAKE) --build $(ASAN_DIR) -j$(JOBS)
	LD_PRELOAD="$$(g++ -print-file-name=libasan.so) $$(g++ -print-file-name=libubsan.so)" \
	ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	PYCRYPTODOME_DISABLE_DEEPBIND=1 \
	OCELOT_EXPECT_DIR=$(abspath $(ASAN_DIR)) PYTHONPATH=$(abspath $(ASAN_DIR)) \
	    $(VPY) -m pytest -q -p no:cacheprovider $(PYTEST_JOBS)

# The thread tests against a build with ThreadSanitizer, its runtime preloaded
# into the stock interpreter (which is not instrumented: the races it can see
# are the module's, and the interpreter's lock is seen through the pthread
# calls it makes). A report ends the process that made it with status 66, so
# a report in the run or in any of its child interpreters fails the target.
TSAN_DIR ?= build/tsan
TSAN_TESTS ?= $(wildcard tests/test_*thread*.py)
tsan: $(BUILT)
	$(CMAKE) -S . -B $(TSAN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOCELOT_TSAN=ON -DOCELOT_FAULT_INJECTION=ON -DOCELOT_WERROR=ON \
	    -DPython_EXECUTABLE=$(abspath $(VPY)) > /dev/null
	$(CMAKE) --build $(TSAN_DIR) -j$(JOBS)
	LD_PRELOAD="$$(g++ -print-file-name=libtsan.so)" \
	TSAN_OPTIONS="halt_on_error=1 exitcode=66 report_signal_unsafe=0" \
	PYCRYPTODOME_DISABLE_DEEPBIND=1 \
	OCELOT_EXPECT_DIR=$(abspath $(TSAN_DIR)) PYTHONPATH=$(abspath $(TSAN_DIR)) \
	    $(VPY) -m pytest -q -p no:cacheprovider $(PYTEST_JOBS) $(TSAN_TESTS)

# The core's own checks, native and without an interpreter: the modes against
# OpenSSL's own loops, the classes' rules, digests, state strings, hex, the
# registry and the arena. tests/native/CMakeLists.txt builds them (the Python
# tests that run a native check build theirs there too) and ctest runs them.
# No Python include path is given, so a core file that reached for the
# interpreter's headers would not even compile. Each check is built twice,
# with the sanitizers and as optimised as the module, JOBS at a time. Each
# run draws a fresh seed and prints it; SEED=<n> repeats one.
CORE_DIR := build/core-test
# (the tools step only where the system has no CMake: it brings one)
core-test: $(if $(shell command -v cmake 2>/dev/null),,$(TOOLS))
	$(CMAKE) -S tests/native -B $(CORE_DIR) -DCMAKE_CXX_COMPILER=$(CXX) > /dev/null
	$(CMAKE) --build $(CORE_DIR) -j$(JOBS)
	@seed=$${SEED:-$$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}; \
	echo "core-test: seed $$seed (make core-test SEED=$$seed repeats this run)"; \
	OCELOT_SEED=$$seed $(CTEST) --test-dir $(CORE_DIR) -j$(JOBS) --output-on-failure

# What a release uploads: the sdist and one manylinux2014 wheel per CPython
# 3.9 to 3.15 in dist/ (tools/build-dist.sh; 3.14 and 3.15 come from the
# chroot of tools/newest-pythons.sh, made as root). dist-check installs each
# into a fresh venv of its own interpreter, outside the checkout, and runs the
# whole suite there (tools/check-dist.sh). old-system tries the cp39 wheel
# and a build from the sdist on Debian 11 in a chroot (tools/old-system.sh).
dist: $(TOOLS)
	VPY=$(VPY) bash tools/build-dist.sh
dist-check:
	PYTHON=$(PYTHON) bash tools/check-dist.sh
old-system:
	bash tools/old-system.sh

# The type stubs as a user's checker sees them: stubtest against the module,
# then mypy and pyright on a correct program and on one with known mistakes.
TYPECHECK := $(VENV)/.typecheck-installed
$(TYPECHECK): $(BUILT)
	$(VPY) -m pip install --quiet --disable-pip-version-check --no-build-isolation \
	    --config-settings=build-dir=$(BUILD_DIR) --config-settings=cmake.define.OCELOT_WERROR=ON '.[test,typecheck]'
	touch $@
typecheck: $(TYPECHECK)
	$(VPY) tests/typing/check.py

# The benchmarks against the peers, into build/bench/results.md (and printed):
# every cipher and mode both ways, the digests, small calls, large results and
# threads (bench/results.py), then where a small call's time goes, memory over
# 100 MiB and the object layer (bench/run.py). The Python peers come from the
# bench extra; the native ones (Botan, Crypto++) are the system's, which
# .ci/install-deps installs; a missing one shows as a missing column.
# BENCH_ARGS=--quick: a short run, to see that everything runs.
BENCH_ARGS ?=
bench: $(BUILT)
	$(VPY) -m pip install --quiet --disable-pip-version-check '.[bench]' --no-build-isolation --config-settings=build-dir=$(BUILD_DIR)
	@mkdir -p build/bench
	$(VPY) bench/results.py $(BENCH_ARGS) --out build/bench/results.md
	$(VPY) bench/run.py $(BENCH_ARGS)

# The regression rule over the whole bench: the module built from OLD (any
# commit; main by default) and from this working tree, the same way, then
# every figure of bench/compare.py timed for both side by side (7 repetitions
# in each import order); the table, ending in "slower: none" or the list, goes
# to build/bench/regression-<OLD's hash>.md, and the target fails while the
# list is not empty. A commit's build is kept under build/regression/ and
# reused. COMPARE_ARGS adds compare.py's options (--quick, --only TEXT, ...).
OLD ?= main
COMPARE_ARGS ?=
REGRESSION_DIR := build/regression
bench-regression: $(BUILT)
	@mkdir -p build/bench
	old=$$(git rev-parse --short $(OLD)) && dir=$(REGRESSION_DIR)/$$old && \
	if [ ! -e $$dir/build/CMakeCache.txt ]; then \
	    rm -rf --one-file-system $$dir && mkdir -p $$dir/src && git archive $$old | tar -x -C $$dir/src && \
	    $(CMAKE) -S $$dir/src -B $$dir/build -DPython_EXECUTABLE=$(abspath $(VPY)) -DOCELOT_WERROR=ON > /dev/null; fi && \
	$(CMAKE) --build $$dir/build -j$(JOBS) > /dev/null && \
	$(CMAKE) -S . -B $(REGRESSION_DIR)/tree -DPython_EXECUTABLE=$(abspath $(VPY)) -DOCELOT_WERROR=ON > /dev/null && \
	$(CMAKE) --build $(REGRESSION_DIR)/tree -j$(JOBS) > /dev/null && \
	$(VPY) bench/compare.py $$dir/build $(REGRESSION_DIR)/tree $(COMPARE_ARGS) \
	    --old-name "$(OLD) = $$old" --new-name "this tree, at $$(git log -1 --format=%h)$$(git diff --quiet HEAD || echo ' with changes')" \
	    --out build/bench/regression-$$old.md

# The usual build and one against the limited API of 3.11 (abi3), their
# small calls side by side (bench/compare.py's calls group); fails while the
# limited one is slower.
bench-abi3: $(BUILT)
	$(CMAKE) -S . -B build/abi3-off -DPython_EXECUTABLE=$(abspath $(VPY)) -DOCELOT_WERROR=ON > /dev/null
	$(CMAKE) -S . -B build/abi3-on -DPython_EXECUTABLE=$(abspath $(VPY)) -DOCELOT_WERROR=ON -DOCELOT_LIMITED_API=ON > /dev/null
	$(CMAKE) --build build/abi3-off -j$(JOBS) > /dev/null
	$(CMAKE) --build build/abi3-on -j$(JOBS) > /dev/null
	$(VPY) bench/compare.py build/abi3-off build/abi3-on --group calls --old-name "usual build" \
	    --new-name "limited API (abi3)" $(COMPARE_ARGS)

# The suite on every CPython 3.9 or newer this machine has, each in its own
# environment under build/matrix/; MATRIX_PYTHONS="python3.12 ..." names them
# instead, MATRIX_PYTHONS=--others all but the default.
matrix:
	MAKE="$(MAKE)" PYTHON="$(PYTHON)" bash tools/python-matrix.sh $(MATRIX_PYTHONS)

# The newest CPython releases, which no version manager here carries, from
# Debian's unstable suite in a chroot under build/ (needs root): the suite on
# each, and the sanitizer run on the newest.
newest:
	bash tools/newest-pythons.sh

# Coverage-guided fuzzing of the whole module surface for FUZZ_SECONDS: the
# module built by clang with ASan, UBSan and libFuzzer's coverage, driven by
# atheris on the newest CPython 3.12+ found; findings land in build/fuzz/.
FUZZ_SECONDS ?= 120
fuzz:
	bash fuzz/run.sh $(FUZZ_SECONDS)

# --one-file-system: never follow a mount that a killed chroot step left behind.
clean:
	rm -rf --one-file-system build dist $(VENV)
