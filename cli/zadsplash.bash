# Bash completion for zadsplash: the commands, each command's options, the values of
# --format and --type, and file names elsewhere.
_zadsplash() {
  local cur prev command
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  command=${COMP_WORDS[1]}
  if [[ $COMP_CWORD -eq 1 ]]; then
    COMPREPLY=($(compgen -W "convert show info palette help --help --version -h -V" -- "$cur"))
    return
  fi
  case $prev in
    -f|--format)
      if [[ $command == palette ]]; then
        COMPREPLY=($(compgen -W "gpl act png txt" -- "$cur"))
      else
        COMPREPLY=($(compgen -W "source binary hex" -- "$cur"))
      fi
      return ;;
    -t|--type) COMPREPLY=($(compgen -W "bmp jpeg png gif webp" -- "$cur")); return ;;
    --dither) COMPREPLY=($(compgen -W "fs none ordered auto" -- "$cur")); return ;;
    --rotate) COMPREPLY=($(compgen -W "90 180 270" -- "$cur")); return ;;
    --flip) COMPREPLY=($(compgen -W "h v hv" -- "$cur")); return ;;
    --scale-filter) COMPREPLY=($(compgen -W "smooth nearest" -- "$cur")); return ;;
    --background|--fit|--fill|--resize|--dither-strength) return ;;
    -i|--index|-n|--name|--max-size) return ;;
    -O|--output-dir) COMPREPLY=($(compgen -d -- "$cur")); return ;;
  esac
  local options=""
  case $command in
    convert) options="--output --output-dir --format --type --preview --name --max-size --dither --dither-strength --background --fit --fill --resize --rotate --flip --no-upscale --scale-filter --verify --force --quiet --help --strict --replace --header" ;;
    show) options="--output --format --index --quiet --help" ;;
    info) options="--help" ;;
    palette) options="--output --format --quiet --help" ;;
    help) COMPREPLY=($(compgen -W "convert show info palette" -- "$cur")); return ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
  else
    COMPREPLY=($(compgen -f -- "$cur"))
  fi
}
complete -o filenames -F _zadsplash zadsplash
