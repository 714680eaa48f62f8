# bash completion for quartermaster: options, slot numbers, formats, the
# units (the selectors and the slot's names), fields (by key or heading)
# and values of an EDIT after --set, the units after --units (the slot's
# names as --show gives them), files after --apply N, the versions of the
# slot after --restore N and --diff N (as --history lists them), the other
# slots and save files --diff compares, and folders.
# Installed as bash-completion/completions/quartermaster; it needs nothing
# from the bash-completion package.

# The names of the units of slot $1 in folder $2, one a line, as --show
# gives them.
_quartermaster_names() {
  "${COMP_WORDS[0]}" --show "$1" "$2" --format json 2>/dev/null |
    sed -n 's/^ *"name": "\(.*\)",$/\1/p' | sort -u
}

# Sets typed to the word being completed as the shell will read it, and
# open to the quote it leaves open, if any. Readline completes what follows
# an open quote, and the whole word otherwise: quote puts a reply back in
# the form that fits.
_quartermaster_dequote() {
  local c i
  typed="" open=""
  for ((i = 0; i < ${#cur}; i++)); do
    c=${cur:i:1}
    if [ "$c" = "$open" ]; then
      open=""
    elif [ -z "$open" ] && [[ $c == [\"\'] ]]; then
      open=$c
    else
      [ "$c" = "\\" ] && [ "$open" != "'" ] && ((i++)) && c=${cur:i:1}
      typed+=$c
    fi
  done
}
_quartermaster_quote() {
  if [ -n "$open" ]; then
    printf '%s' "$1"
  else
    printf '%q' "$1"
  fi
}

# Adds to COMPREPLY the names of the units of --set's slot that begin with
# the word being completed, each followed by "." for the FIELD; as
# name:TEXT where the name would read as another selector (all, 3, 2-4). A
# name holding "=" names none.
_quartermaster_set_names() {
  local slot="" folder="." typed open name word i tag
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    case $word in
      --set) slot=${COMP_WORDS[i + 1]-} && ((i++)) ;;
      -*) ;;
      *) [[ $word != *=* && ${COMP_WORDS[i - 1]} != "=" && -d $word ]] &&
        folder=$word ;;
    esac
  done
  _quartermaster_dequote
  while IFS= read -r name; do
    [[ -n $name && $name == "$typed"* && $name != *=* ]] || continue
    tag=""
    [[ $name =~ ^(all|active|inactive|[0-9]+(-[0-9]+)?|name:.*)$ ]] &&
      tag=name:
    COMPREPLY+=("$tag$(_quartermaster_quote "$name").")
  done < <(_quartermaster_names "$slot" "$folder")
}

_quartermaster() {
  local cur prev mode="" word i
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=""
  [ "$COMP_CWORD" -gt 0 ] && prev=${COMP_WORDS[COMP_CWORD - 1]}
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      -l | --list) mode=list ;;
      -s | --show) mode=show ;;
      --set) mode=set ;;
      --apply) mode=apply ;;
      --restore) mode=restore ;;
      --diff) mode=diff ;;
      --history) mode=history ;;
    esac
  done
  COMPREPLY=()

  case $prev in
    -s | --show | --set | --apply | --restore | --diff | --history)
      mapfile -t COMPREPLY < <(compgen -W "1 2 3 4 5 6 7 8 9 0 10" -- "$cur")
      return
      ;;
    -u | --units)
      # The selectors, and the names of the units of --show's slot.
      local slot="" folder="." names
      for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        case $word in
          -s | --show) slot=${COMP_WORDS[i + 1]-} && ((i++)) ;;
          --hex | -u | --units | -f | --format) ((i++)) ;;
          -*) ;;
          *) folder=$word ;;
        esac
      done
      names=$(_quartermaster_names "$slot" "$folder")
      local IFS=$'\n'
      mapfile -t COMPREPLY < <(compgen -W "all
active
inactive
$names" -- "$cur")
      return
      ;;
    --hex)
      return
      ;;
    -f | --format)
      local formats="text json"
      case $mode in
        list) formats="text tsv json" ;;
        show) formats="text json csv" ;;
      esac
      mapfile -t COMPREPLY < <(compgen -W "$formats" -- "$cur")
      return
      ;;
  esac

  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "--more-keys --list --show --set
      --apply --restore --diff --history --dry-run --format --units --hex
      --help --version" -- "$cur")
    return
  fi

  if [ "$mode" = set ]; then
    local fields="experience strength fuel ammunition entrenchment moves x y exp str fl am ent mv"
    # The EDIT as typed: where "=" breaks words (bash's default), 3.fuel=m
    # comes as the words 3.fuel, = and m, and readline then completes only
    # what follows the "=".
    local edit=$cur prefix
    if [ -n "${COMP_LINE+set}" ]; then
      edit=${COMP_LINE:0:COMP_POINT}
      edit=${edit##*[[:space:]]}
    fi
    if [[ $edit == *=* ]]; then
      # VALUE: a number, the bounds by name, or a step.
      prefix="${edit%%=*}="
      [[ ${COMP_WORDBREAKS-} == *=* ]] && prefix=""
      mapfile -t COMPREPLY < <(compgen -P "$prefix" -W "min max +1 -1" \
        -- "${edit#*=}")
      return
    fi
    local typed open
    _quartermaster_dequote
    if [[ $typed == *.* ]]; then
      prefix="$(_quartermaster_quote "${typed%.*}")."
      local field
      for field in $fields; do
        [[ $field == "${typed##*.}"* ]] && COMPREPLY+=("$prefix$field=")
      done
      compopt -o nospace 2>/dev/null
      return
    fi
    if [[ $cur != */* && $cur != .* ]]; then
      mapfile -t COMPREPLY < <(compgen -W "all. active. inactive. axis=
        allied=" -- "$cur")
      _quartermaster_set_names
      if [ ${#COMPREPLY[@]} -gt 0 ]; then
        compopt -o nospace 2>/dev/null
        return
      fi
    fi
  fi

  if [ "$mode" = restore ] || [ "$mode" = diff ]; then
    # The versions first (one for --restore; for --diff two saves, each a
    # version, slot:M or a save file), then the folder; the numbers are the
    # ones --history gives (but 0, which names none).
    local slot="" folder="." versions=0 most=1
    [ "$mode" = diff ] && most=2
    for ((i = 1; i < COMP_CWORD; i++)); do
      word=${COMP_WORDS[i]}
      case $word in
        --restore | --diff)
          slot=${COMP_WORDS[i + 1]-}
          ((i++))
          ;;
        --hex | -f | --format) ((i++)) ;;
        -*) ;;
        slot:*) ((versions++)) ;;
        *[!0-9]*) [ -f "$word" ] && ((versions++)) || folder=$word ;;
        *) ((versions++)) ;;
      esac
    done
    if [ -n "$slot" ] && [ "$versions" -lt "$most" ]; then
      local numbers=""
      [[ $cur != *[!0-9]* ]] &&
        numbers=$("${COMP_WORDS[0]}" --history "$slot" "$folder" \
          --format json 2>/dev/null |
          sed -n 's/^ *"version": \([1-9][0-9]*\),*$/\1/p')
      [ "$mode" = diff ] && numbers="$numbers slot:1 slot:2 slot:3 slot:4
        slot:5 slot:6 slot:7 slot:8 slot:9 slot:0 slot:10"
      mapfile -t COMPREPLY < <(compgen -W "$numbers" -- "$cur")
      if [ "$mode" = diff ] && [[ $cur != slot:* ]]; then
        mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <(compgen -f -- "$cur")
        compopt -o filenames 2>/dev/null
      fi
      [ ${#COMPREPLY[@]} -gt 0 ] && return
    fi
  fi

  if [ "$mode" = apply ]; then
    # The document is the first operand after N, then the folder.
    local operands=0
    for ((i = 1; i < COMP_CWORD; i++)); do
      word=${COMP_WORDS[i]}
      case $word in
        -f | --format | -u | --units | --hex | -s | --show | --set | \
          --apply | --restore | --diff | --history)
          ((i++))
          ;;
        -*) ;;
        *) ((operands++)) ;;
      esac
    done
    if [ "$operands" -eq 0 ]; then
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      compopt -o filenames 2>/dev/null
      return
    fi
  fi

  mapfile -t COMPREPLY < <(compgen -d -- "$cur")
  compopt -o filenames 2>/dev/null
}
complete -F _quartermaster quartermaster
