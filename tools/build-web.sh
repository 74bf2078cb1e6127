#!/usr/bin/env bash
# Builds the front end into web/build, unless nothing it is made from changed since the last
# build: a fresh build rewrites every file, and the host would then pack and link again.
set -euo pipefail
cd "$(dirname "$0")/../web"
stamp=build.stamp
inputs=(src static messages scripts project.inlang package.json package-lock.json svelte.config.js
  vite.config.ts tsconfig.json)
if [ -f build/index.html ] && [ -f "$stamp" ] && [ -z "$(find "${inputs[@]}" -newer "$stamp" \
  -not -path 'src/lib/paraglide*' -not -path 'static/fonts*' -not -path 'project.inlang/cache*' \
  -not -path src/lib -not -path static -not -path project.inlang \
  -print -quit)" ]; then
  exit 0
fi
# Stamped with the time the build began, so an edit made during the build counts as new.
touch "$stamp.new"
npm run --silent build
mv "$stamp.new" "$stamp"
