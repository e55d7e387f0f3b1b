# The two commands of the README:
#   make run   builds the door and runs it against the bundled sample BBS
#   make test  installs what is missing, builds a normal and a sanitizer
#              configuration and runs every test, then each fuzz target
#              for a short run
.PHONY: run test build deps format apply callback bbs pictures install

BUILD ?= build
ASAN_BUILD ?= build-asan

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD)

run: build
	bash scripts/run-sample.sh $(BUILD)

# One local call each on a fresh sample board: a new caller applies, and an
# applicant the members voted in calls back.
apply: build
	bash scripts/try-sample.sh $(BUILD) apply

callback: build
	bash scripts/try-sample.sh $(BUILD) callback

# The telnet test board on a fresh sample board: telnet 127.0.0.1 2323.
PORT ?= 2323
bbs: build
	bash scripts/run-bbs.sh $(BUILD) --port $(PORT)

# Installs quorix, quorix-bbs, quorix-nuv, the man page quorix(1) and the
# sample screens under $(PREFIX), staged under $(DESTDIR) when given.
PREFIX ?= /usr/local
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The README's pictures, rendered from recorded sample calls.
pictures: build
	bash scripts/make-pictures.sh $(BUILD)

test: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORIX_WERROR=ON
	cmake --build $(BUILD)
	cd $(BUILD) && ctest --output-on-failure -j4
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORIX_WERROR=ON -DQUORIX_SANITIZE=ON
	cmake --build $(ASAN_BUILD)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j4
	bash scripts/fuzz.sh
	bash scripts/check-format.sh
	bash scripts/check-code-map.sh
	python3 scripts/check-layers.py

format:
	git ls-files -co --exclude-standard -- '*.cpp' '*.h' | xargs clang-format -i
