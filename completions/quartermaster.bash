# bash completion for quartermaster: options, slot numbers, formats, the
# fields of an EDIT after --set, files after --apply N, the versions of the
# slot after --restore N and --diff N (as --history lists them), and
# folders.
# Installed as bash-completion/completions/quartermaster; it needs nothing
# from the bash-completion package.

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
      --apply --restore --diff --history --dry-run --format --help --version" \
      -- "$cur")
    return
  fi

  if [ "$mode" = set ]; then
    local fields="experience strength fuel ammunition entrenchment moves x y"
    # The EDIT as typed: where "=" breaks words (bash's default), 3.fuel=m
    # comes as the words 3.fuel, = and m, and readline then completes only
    # what follows the "=".
    local edit=$cur prefix
    if [ -n "${COMP_LINE+set}" ]; then
      edit=${COMP_LINE:0:COMP_POINT}
      edit=${edit##*[[:space:]]}
    fi
    if [[ $edit == *=* ]]; then
      # VALUE: a number, or the bounds by name.
      prefix="${edit%%=*}="
      [[ ${COMP_WORDBREAKS-} == *=* ]] && prefix=""
      mapfile -t COMPREPLY < <(compgen -P "$prefix" -W "min max" \
        -- "${edit#*=}")
      return
    fi
    if [[ $cur == *.* ]]; then
      mapfile -t COMPREPLY < <(compgen -P "${cur%.*}." -S "=" -W "$fields" \
        -- "${cur##*.}")
      compopt -o nospace 2>/dev/null
      return
    fi
    if [[ $cur != */* && $cur != .* ]]; then
      mapfile -t COMPREPLY < <(compgen -W "all. axis= allied=" -- "$cur")
      if [ ${#COMPREPLY[@]} -gt 0 ]; then
        compopt -o nospace 2>/dev/null
        return
      fi
    fi
  fi

  if [ "$mode" = restore ] || [ "$mode" = diff ]; then
    # The versions first (one for --restore, two for --diff), then the
    # folder; the numbers are the ones --history gives (but 0, which names
    # none).
    local slot="" folder="." versions=0 most=1
    [ "$mode" = diff ] && most=2
    for ((i = 1; i < COMP_CWORD; i++)); do
      word=${COMP_WORDS[i]}
      case $word in
        --restore | --diff)
          slot=${COMP_WORDS[i + 1]-}
          ((i++))
          ;;
        -f | --format) ((i++)) ;;
        -*) ;;
        *[!0-9]*) folder=$word ;;
        *) ((versions++)) ;;
      esac
    done
    if [ -n "$slot" ] && [ "$versions" -lt "$most" ] &&
      [[ $cur != *[!0-9]* ]]; then
      local numbers
      numbers=$("${COMP_WORDS[0]}" --history "$slot" "$folder" \
        --format json 2>/dev/null |
        sed -n 's/^ *"version": \([1-9][0-9]*\),*$/\1/p')
      if [ -n "$numbers" ]; then
        mapfile -t COMPREPLY < <(compgen -W "$numbers" -- "$cur")
        [ ${#COMPREPLY[@]} -gt 0 ] && return
      fi
    fi
  fi

  if [ "$mode" = apply ]; then
    # The document is the first operand after N, then the folder.
    local operands=0
    for ((i = 1; i < COMP_CWORD; i++)); do
      word=${COMP_WORDS[i]}
      case $word in
        -f | --format | -s | --show | --set | --apply | --restore | --diff | \
          --history)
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
