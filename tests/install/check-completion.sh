#!/bin/bash
# The bash completion: what it offers after each kind of word.
#   check-completion.sh SOURCE_DIR
set -u
source "$1/completions/quartermaster.bash"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1
mkdir saves sub
touch document.json
failed=0

# expect "WORDS..." "EXPECTED REPLIES" (sorted, one space apart): the reply
# to completing the last word of the command line. The words come as bash
# gives them: with "=" in COMP_WORDBREAKS (its default), a=b is the three
# words a, = and b, and a reply replaces only what follows the "=".
expect() {
  local raw word
  COMP_LINE=$1
  COMP_POINT=${#1}
  # Split at the blanks outside quotes and not escaped, keeping the words
  # as typed (quotes and backslashes too), as bash gives them.
  local c quote="" i
  raw=() word=""
  for ((i = 0; i < ${#1}; i++)); do
    c=${1:i:1}
    if [ -z "$quote" ] && [ "$c" = " " ]; then
      [ -n "$word" ] && raw+=("$word")
      word=""
      continue
    fi
    if [ "$c" = "\\" ] && [ "$quote" != "'" ]; then
      word+=$c
      ((i++))
      c=${1:i:1}
    elif [ "$c" = "$quote" ]; then
      quote=""
    elif [ -z "$quote" ] && [[ $c == [\"\'] ]]; then
      quote=$c
    fi
    word+=$c
  done
  [ -n "$word" ] && raw+=("$word")
  local blank=""
  [ -z "$word" ] && [[ $1 == *" " ]] && blank=1
  COMP_WORDS=()
  for word in "${raw[@]}"; do
    if [[ $COMP_WORDBREAKS == *=* ]]; then
      while [[ $word == *=* ]]; do
        [ -n "${word%%=*}" ] && COMP_WORDS+=("${word%%=*}")
        COMP_WORDS+=("=")
        word=${word#*=}
      done
    fi
    [ -n "$word" ] && COMP_WORDS+=("$word")
  done
  [ -n "$blank" ] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  _quartermaster
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
  got=${got% }
  if [ "$got" != "$2" ]; then
    echo "FAIL: '$1' completes to '$got', not '$2'" >&2
    failed=1
  fi
}

expect "quartermaster --se" "--set"
expect "quartermaster --d" "--diff --dry-run"
expect "quartermaster --set " "$(printf '%s\n' 0 1 2 3 4 5 6 7 8 9 10 | sort | tr '\n' ' ' | sed 's/ $//')"
expect "quartermaster --show 1" "1 10"
expect "quartermaster --restore 1 s" "saves sub"
expect "quartermaster --set 1 3.fu" "3.fuel="
expect "quartermaster --set 1 2-4.e" "2-4.ent= 2-4.entrenchment= 2-4.exp= 2-4.experience="
# Each field by its key and by its heading on the roster.
expect "quartermaster --set 1 all." "all.am= all.ammunition= all.ent= all.entrenchment= all.exp= all.experience= all.fl= all.fuel= all.moves= all.mv= all.str= all.strength= all.x= all.y="
expect "quartermaster --set 1 active.f" "active.fl= active.fuel="
COMP_WORDBREAKS=$' \t\n"\'><=;|&(:'
expect "quartermaster --set 1 3.fuel=m" "max min"
expect "quartermaster --set 1 3.fuel=" "+1 -1 max min"
expect "quartermaster --set 1 axis=" "+1 -1 max min"
# Where "=" breaks no word, the whole EDIT is the word.
COMP_WORDBREAKS=$' \t\n"\'><;|&(:'
expect "quartermaster --set 1 3.fuel=m" "3.fuel=max 3.fuel=min"
COMP_WORDBREAKS=$' \t\n"\'><=;|&(:'
expect "quartermaster --set 1 a" "active. all. allied= axis="
expect "quartermaster --set 1 i" "inactive."
expect "quartermaster --set 1 saves 3.x=1 s" "saves sub"
expect "quartermaster --list --format " "json text tsv"
expect "quartermaster --show 1 -f " "csv json text"
expect "quartermaster --diff 1 --format " "json text"
expect "quartermaster --apply 1 doc" "document.json"
expect "quartermaster --apply 1 document.json s" "saves sub"
expect "quartermaster s" "saves sub"
expect "quartermaster --hi" "--history"
expect "quartermaster --history " "0 1 10 2 3 4 5 6 7 8 9"
# The versions, as --history N --format json gives them (a stand-in for the
# program here, which says which slot and folder it was asked for).
quartermaster() {
  [ "$1 $2 $3" = "--history 4 saves" ] || [ "$1 $2 $3" = "--history 4 ." ] ||
    return 1
  printf '[\n  {\n    "version": 12,\n    "file": "game.sv3.qm-backup.12"\n  },\n'
  printf '  {\n    "version": 11,\n    "file": "game.sv3.qm-backup.11"\n  }\n]\n'
}
expect "quartermaster --restore 4 " "11 12"
expect "quartermaster --restore 4 1" "11 12"
expect "quartermaster --restore 4 12 s" "saves sub"
expect "quartermaster --restore 4 12 " "saves sub"
# --diff's second save: a version, another slot or a save file.
expect "quartermaster --diff 4 12 " "$(printf '%s\n' 11 12 document.json saves sub slot:{1..9} slot:0 slot:10 | sort | tr '\n' ' ' | sed 's/ $//')"
expect "quartermaster --diff 4 slot:" "$(printf '%s\n' slot:{1..9} slot:0 slot:10 | sort | tr '\n' ' ' | sed 's/ $//')"
expect "quartermaster --diff 4 doc" "document.json"
expect "quartermaster --diff 4 12 11 " "saves sub"
expect "quartermaster --diff 4 12 document.json " "saves sub"
expect "quartermaster --restore 4 s" "saves sub"
# --units: the selectors and the names of the slot's units, as --show N
# --format json gives them.
quartermaster() {
  [ "$1 $2 $3" = "--show 2 saves" ] || return 1
  printf '{\n  "units": [\n    {\n      "number": 1,\n      "name": "Tiger I",\n'
  printf '      "experience": 0\n    },\n    {\n      "number": 2,\n'
  printf '      "name": "Pz IIIJ",\n      "experience": 0\n    }\n  ]\n}\n'
}
expect "quartermaster --show 2 saves --units " "$(printf '%s\n' 'Pz IIIJ' 'Tiger I' active all inactive | sort | tr '\n' ' ' | sed 's/ $//')"
expect "quartermaster --show 2 saves -u T" "Tiger I"
expect "quartermaster --show 2 saves --units a" "active all"
# --set: the same names as selectors, each followed by "." for the field:
# escaped as the shell reads them back, or as they are inside a quote.
expect "quartermaster --set 2 saves " "$(printf '%s\n' 'Pz\ IIIJ.' 'Tiger\ I.' active. all. allied= axis= inactive. | sort | tr '\n' ' ' | sed 's/ $//')"
expect "quartermaster --set 2 saves T" 'Tiger\ I.'
expect "quartermaster --set 2 saves Tiger\\ " 'Tiger\ I.'
expect "quartermaster --set 2 saves 'Ti" "Tiger I."
expect "quartermaster --set 2 saves Tiger\\ I.f" 'Tiger\ I.fl= Tiger\ I.fuel='
expect "quartermaster --set 2 saves 'Tiger I.st" "Tiger I.str= Tiger I.strength="
# Readline closes the quote of a sole match: the field after it replaces
# the whole word, escaped.
expect "quartermaster --set 2 saves 'Tiger I.'st" 'Tiger\ I.str= Tiger\ I.strength='
expect "quartermaster --set 2 saves \"Pz IIIJ\".f" 'Pz\ IIIJ.fl= Pz\ IIIJ.fuel='
expect "quartermaster --set 2 saves a" "active. all. allied= axis="
# After the folder and an EDIT, with the folder found among them.
expect "quartermaster --set 2 saves 3.x=1 P" 'Pz\ IIIJ.'
# Names the shell must escape beyond a blank, and names that would read as
# another selector (offered as name:TEXT) or cannot be one (holding "=").
quartermaster() {
  [ "$1 $2 $3" = "--show 5 saves" ] || return 1
  printf '{\n  "units": [\n'
  for name in "Ju 87(B)" "O'Brien" "all" "12" "3-4" "Flak=8" "Pz.IV"; do
    printf '    {\n      "name": "%s",\n      "experience": 0\n    },\n' "$name"
  done
  printf '  ]\n}\n'
}
expect "quartermaster --set 5 saves J" 'Ju\ 87\(B\).'
expect "quartermaster --set 5 saves O" "O\\'Brien."
expect "quartermaster --set 5 saves 1" "name:12."
expect "quartermaster --set 5 saves 3" "name:3-4."
expect "quartermaster --set 5 saves al" "all. allied= name:all."
expect "quartermaster --set 5 saves F" ""
expect "quartermaster --set 5 saves Pz" "Pz.IV."
exit $failed
