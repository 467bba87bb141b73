# Two commands do everything on a fresh Debian 12 machine:
#   make run    set up, build and start Zetan
#   make test   set up, build and run every test
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: setup configure build run test bench fuzz clean format package

setup:
	@bash scripts/setup.sh

configure: setup
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then \
	  cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    $$(command -v ccache >/dev/null 2>&1 && echo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache); \
	fi

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	cd $(BUILD_DIR) && ./zetan

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The Debian package: $(BUILD_DIR)/zetan_<version>_<arch>.deb.
package: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target package

bench: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target benchmarks
	@for b in $(BUILD_DIR)/bench/bench_*; do echo "== $$b"; QT_QPA_PLATFORM=offscreen $$b; done

# Coverage-guided fuzzing of every loader (never part of `make test`): a clang build of
# its own, then each target for FUZZ_SECONDS. New inputs go to $(FUZZ_DIR)/corpus, crashes
# to $(FUZZ_DIR)/artifacts, each run's output to $(FUZZ_DIR)/logs; a minimised crash belongs
# in fuzz/regressions/<target>/. Every target runs even when one fails; the summary says
# which failed and the command then fails.
FUZZ_DIR ?= build-fuzz-clang
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = rtf_reader grid_formula grid_stream diagram_text settings_file word_document
FUZZ_SEEDS_rtf_reader = tests/fixtures/richtext
FUZZ_SEEDS_grid_formula = tests/fixtures/grid
FUZZ_SEEDS_diagram_text = tests/fixtures/diagram
FUZZ_SEEDS_word_document = tests/fixtures/word
# Longest input tried; the RTF reader explores at hundreds of inputs a second below 8 KB
# and at a few dozen near 64 KB (longer seeds are cut to it).
FUZZ_MAX_LEN = 65536
FUZZ_MAX_LEN_rtf_reader = 8192

fuzz: setup
	@if [ ! -f $(FUZZ_DIR)/build.ninja ]; then \
	  cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_CXX_COMPILER=clang++ -DZETAN_FUZZ=ON \
	    $$(command -v ccache >/dev/null 2>&1 && echo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache); \
	fi
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzzers
	@mkdir -p $(FUZZ_DIR)/logs; failed=""; \
	$(foreach t,$(FUZZ_TARGETS), \
	  log=$(FUZZ_DIR)/logs/$(t).log; \
	  echo "== fuzz_$(t) ($(FUZZ_SECONDS) s)"; \
	  mkdir -p $(FUZZ_DIR)/corpus/$(t) $(FUZZ_DIR)/artifacts/$(t); \
	  if QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
	    $(FUZZ_DIR)/fuzz/fuzz_$(t) $(FUZZ_DIR)/corpus/$(t) fuzz/corpus/$(t) fuzz/regressions/$(t) \
	      $(FUZZ_SEEDS_$(t)) -dict=fuzz/dictionaries/$(t).dict -max_total_time=$(FUZZ_SECONDS) \
	      -max_len=$(or $(FUZZ_MAX_LEN_$(t)),$(FUZZ_MAX_LEN)) -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=512 \
	      -print_final_stats=1 -artifact_prefix=$(FUZZ_DIR)/artifacts/$(t)/ >$$log 2>&1; \
	  then result=passed; else result=FAILED; failed="$$failed $(t)"; tail -n 40 $$log; fi; \
	  runs=$$(sed -n 's/^stat::number_of_executed_units: *//p' $$log); \
	  rate=$$(sed -n 's/^stat::average_exec_per_sec: *//p' $$log); \
	  echo "   fuzz_$(t): $$result, $${runs:-?} inputs, $${rate:-?} per second (output: $$log)";) \
	if [ -n "$$failed" ]; then echo "== fuzz: FAILED:$$failed"; exit 1; fi; \
	echo "== fuzz: every target passed"

format:
	find src tools tests bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR)
