#!/usr/bin/env bash
# Lays out host symbolic links for the Win32 guarded-deletion test under Wine
# (Windows programs cannot make host links):
#   FOLDER/Links/Plain.lnk, FOLDER/Links/FileLink.lnk -> ../Outside/Target.lnk,
#   FOLDER/Links/FolderLink -> ../Outside, FOLDER/Outside/Target.lnk
set -euo pipefail
folder="$1"
rm -rf "$folder"
mkdir -p "$folder/Links" "$folder/Outside"
printf 'plain' >"$folder/Links/Plain.lnk"
printf 'target' >"$folder/Outside/Target.lnk"
ln -s ../Outside/Target.lnk "$folder/Links/FileLink.lnk"
ln -s ../Outside "$folder/Links/FolderLink"
