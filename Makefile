# The two commands of the README:
#   make run   builds the door and runs it against the bundled sample BBS
#   make test  installs what is missing, builds a normal and a sanitizer
#              configuration and runs every test, then each fuzz target
#              for a short run
.PHONY: run test build deps deps-door format apply callback bbs pictures install uninstall

BUILD ?= build
ASAN_BUILD ?= build-asan

# The same flags for every target built in $(BUILD), so that `make test`
# after `make run` rebuilds nothing it need not.
CONFIGURE = cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORIX_WERROR=ON

deps:
	@bash scripts/install-deps.sh

# What the door and its tools need, without the fuzzers' clang.
deps-door:
	@bash scripts/install-deps.sh door

build: deps-door
	$(CONFIGURE)
	cmake --build $(BUILD)

# Only what `make run` runs: the door and the sample's builder, on a fresh
# sample board of its own (build/sample-run).
run: deps-door
	$(CONFIGURE)
	cmake --build $(BUILD) --target quorix quorix-sample
	bash scripts/run-sample.sh $(BUILD)

# One local call each on a fresh sample board of its own (build/sample-apply,
# build/sample-callback): a new caller applies, and an applicant the members
# voted in calls back.
apply: deps-door
	$(CONFIGURE)
	cmake --build $(BUILD) --target quorix quorix-sample
	bash scripts/try-sample.sh $(BUILD) apply

callback: deps-door
	$(CONFIGURE)
	cmake --build $(BUILD) --target quorix quorix-sample
	bash scripts/try-sample.sh $(BUILD) callback

# The telnet test board on the sample board: telnet 127.0.0.1 2323. The
# board (build/sample-bbs) is kept between runs, whatever run, apply and
# callback do in boards of their own; FRESH=1 starts from a fresh sample.
# CHARSET (auto, utf8 or cp437) is quorix-bbs's --charset.
PORT ?= 2323
FRESH ?=
CHARSET ?= auto
bbs: deps-door
	$(CONFIGURE)
	cmake --build $(BUILD) --target quorix quorix-sample quorix-bbs
	FRESH="$(FRESH)" bash scripts/run-bbs.sh $(BUILD) --port "$(PORT)" --charset "$(CHARSET)"

# Installs quorix, quorix-bbs, quorix-nuv, the man page quorix(1) and the
# sample screens under $(PREFIX), staged under $(DESTDIR) when given.
PREFIX ?= /usr/local
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# Removes what `make install` put there, as its manifest lists it.
uninstall:
	bash scripts/uninstall.sh $(BUILD) "$(DESTDIR)"

# The README's pictures, rendered from recorded sample calls.
pictures: build
	bash scripts/make-pictures.sh $(BUILD)

test: deps
	BUILD=$(BUILD) ASAN_BUILD=$(ASAN_BUILD) bash scripts/run-tests.sh

format:
	git ls-files -co --exclude-standard -- '*.cpp' '*.h' | xargs clang-format -i
