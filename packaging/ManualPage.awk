# Picks one manual page out of manual.roff.in: run with -v page=NAME -v version=VERSION.
# A line ".\"@ NAME" starts a stretch of page NAME, ".\"@ all" one of every page; lines before the first
# such line describe the file and go nowhere.
/^\.\\"@ / { keep = ($2 == "all" || $2 == page); next }
keep { gsub(/@VERSION@/, version); print }
