# The program's folders, top first: a folder's files include headers of their own folder
# and of those after it, never of one before it (scripts/check-layers). screentext/ holds
# the help and info screens' sources and the generator that packs them, above screen/.
set(QUENDLE_LAYERS app ui bench screentext screen sysinfo platform)
