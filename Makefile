# Every target first installs what is missing of packages.txt.
LISTEN ?= 127.0.0.1:8080
FUZZ_SECONDS ?= 60
PYTHON := /usr/bin/python3
JOBS := $(shell nproc)
SOURCES = $(shell find include src programs tests bench -name '*.h' -o -name '*.cpp' -o -name '*.c')
# The JavaScript clients that tests/clients drives, at the versions of their lock file.
NODE_CLIENTS := tests/clients/node

# $(call build,preset[,targets])
build = cmake --preset $(1) --log-level=WARNING && cmake --build build/$(1) $(if $(2),--target $(2))

.PHONY: release run test lint format tidy bench fuzzers fuzz packages clients

release: packages
	$(call build,release)

run: release
	@tools/run-host build/release/bin data $(LISTEN)

test: packages clients
	$(call build,check)
	ctest --test-dir build/check --parallel $(JOBS) --output-on-failure --no-tests=error
	$(PYTHON) -m pytest tests/clients --numprocesses $(JOBS) --quiet

lint: packages
	@clang-format --dry-run --Werror $(SOURCES)
	tools/check-layers

format: packages
	@clang-format -i $(SOURCES)

tidy: packages
	cmake --preset fuzz --log-level=WARNING
	run-clang-tidy-16 -p build/fuzz -quiet '$(CURDIR)/(src|programs)/'

# Each benchmark in turn, with the seconds it took; then every aim of the run, from the figures left in $(FIGURES).
FIGURES := build/release/figures
bench: packages
	@tools/install-packages bench/peers/packages.txt || \
	  echo "The peers' packages could not be installed: the race skips each peer that is missing"
	$(call build,release,all benchmarks)
	@rm -rf $(FIGURES) && mkdir -p $(FIGURES)
	@set -e; for program in build/release/bin/*_bench; do \
	  start=$$(date +%s); \
	  $$program --benchmark_out=$(FIGURES)/$${program##*/}.json --benchmark_out_format=json; \
	  echo "$${program##*/}: $$(($$(date +%s) - start)) s"; done
	@set -e; for script in $(wildcard bench/*_bench.py); do \
	  start=$$(date +%s); \
	  OMBRELIN_BUILD=build/release BENCH_FIGURES=$(FIGURES) PYTHONPATH=tests/clients $(PYTHON) -u $$script; \
	  echo "$${script##*/}: $$(($$(date +%s) - start)) s"; done
	@$(PYTHON) bench/aims.py $(FIGURES)

fuzzers: packages
	$(call build,fuzz,fuzzers)

fuzz: fuzzers
	tools/run-fuzzers build/fuzz $(FUZZ_SECONDS)

packages:
	@tools/install-packages

clients: $(NODE_CLIENTS)/node_modules/.package-lock.json

$(NODE_CLIENTS)/node_modules/.package-lock.json: $(NODE_CLIENTS)/package-lock.json | packages
	npm ci --prefix $(NODE_CLIENTS) --no-audit --no-fund --loglevel=error
