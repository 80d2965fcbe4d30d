case "$name" in
  GOLDEN_* | \
    TERM) unset "$name" ;;
esac
