# What the packaging tests share: counting failures and comparing word lists.
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# same "WHAT" LIST-A LIST-B: two sorted word lists are equal, else the difference is named.
same() {
  local what=$1 a=$2 b=$3
  if [ "$a" != "$b" ]; then
    fail "$what differ: only in the first: $(comm -23 <(echo "$a") <(echo "$b") | tr '\n' ' ')" \
         "only in the second: $(comm -13 <(echo "$a") <(echo "$b") | tr '\n' ' ')"
  fi
}

# finish "WHAT WAS SHOWN": the exit status of the test.
finish() {
  if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "$1"
}
