#!/bin/sh
# What tools/install-deps.sh installs for each use, and that apt's own
# output reaches the user as it goes: run against stand-ins for dpkg-query
# (nothing is installed), id (root) and apt-get (which says what it was
# asked and prints a progress line), and what make demo and make test run.
#   check-deps.sh SOURCE_DIR
set -eu
source=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
mkdir "$tmp/bin"
cat > "$tmp/bin/dpkg-query" <<'STUB'
#!/bin/sh
exit 1
STUB
cat > "$tmp/bin/id" <<'STUB'
#!/bin/sh
echo 0
STUB
cat > "$tmp/bin/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get $*"
echo "Unpacking progress: 50%"
STUB
chmod +x "$tmp/bin/dpkg-query" "$tmp/bin/id" "$tmp/bin/apt-get"

# The packages apt-get was asked to install for one use.
asked() {
  PATH="$tmp/bin:$PATH" sh "$source/tools/install-deps.sh" "$@" > "$tmp/out" 2>&1 ||
    fail "install-deps.sh $* failed: $(cat "$tmp/out")"
  grep -q "^Unpacking progress: 50%$" "$tmp/out" ||
    fail "install-deps.sh $* hides apt's output: $(cat "$tmp/out")"
  grep -q "^apt-get update$" "$tmp/out" ||
    fail "install-deps.sh $* does not update apt's lists as it shows"
  sed -n 's/^apt-get install -y --no-install-recommends //p' "$tmp/out" |
    tr ' ' '\n' | sed '/^$/d' | sort | tr '\n' ' '
}
has() { case " $1" in *" $2 "*) return 0 ;; esac; return 1; }

demo=$(asked demo)
for p in cmake make g++ pkg-config libncurses-dev nlohmann-json3-dev; do
  has "$demo" "$p" || fail "the demo does not install $p: $demo"
done
for p in libgtest-dev libvterm-dev jq clang clang-tidy clang-format lintian \
         libbenchmark-dev; do
  has "$demo" "$p" && fail "the demo installs $p, which it does not need"
done
test=$(asked test)
for p in $demo libgtest-dev libgmock-dev libvterm-dev jq groff-base dpkg-dev; do
  has "$test" "$p" || fail "the tests do not install $p: $test"
done
for p in clang clang-tidy clang-format lintian libbenchmark-dev; do
  has "$test" "$p" && fail "the tests install $p, which only CI needs"
done
ci=$(asked ci)
for p in $test clang clang-tidy clang-format lintian libbenchmark-dev; do
  has "$ci" "$p" || fail "CI does not install $p: $ci"
done
extra=$(asked demo fonts-dejavu-core)
has "$extra" fonts-dejavu-core || fail "an extra package is not installed"
PATH="$tmp/bin:$PATH" sh "$source/tools/install-deps.sh" >/dev/null 2>&1 &&
  fail "install-deps.sh without a use succeeded"

# What make runs: the demo asks for its own share and builds only the
# program and mkdemo; the tests ask for theirs; CI for everything.
plan=$(make -s -n -C "$source" demo BUILD="$tmp/build")
echo "$plan" | grep -q "install-deps.sh demo$" ||
  fail "make demo does not install only the demo's packages: $plan"
echo "$plan" | grep -q -- "--target quartermaster mkdemo" ||
  fail "make demo builds more than the program and mkdemo: $plan"
make -s -n -C "$source" test BUILD="$tmp/build" |
  grep -q "install-deps.sh test$" || fail "make test does not install its share"
grep -q "install-deps.sh ci$" "$source/.ci/run" ||
  fail ".ci/run does not install everything CI uses"
echo "dependency checks passed"
