.PHONY: run test build bench format

# Installs what is missing, builds and starts the program.
run:
	tools/run.sh

# Installs what is missing, builds and runs every test suite.
test:
	tools/test.sh

build:
	tools/deps.sh && tools/build.sh

bench:
	tools/deps.sh && tools/build.sh test && tools/bench.sh

format:
	git ls-files -co --exclude-standard '*.cpp' '*.h' | xargs -r clang-format -i
	cd web && npm run --silent format
