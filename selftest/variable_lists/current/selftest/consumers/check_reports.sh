for name in $(env); do
  case "$name" in
  GOLDEN_* | NO_COLOR) unset "$name" ;;
  esac
done
