#!/usr/bin/env bash
# check.sh WHAT WORK: checks what the runs of run_against_backend.sh left in WORK.
#   sync       the project switches and the placement table were fetched with their fields
#   play       a level was won, the save file is valid JSON at a later level, and the
#              second run loaded it as it was
#   mediation  consent was not needed outside the EEA and mediation started: the consent
#              lookup and the ad-id request went out, with their fields
#   houseads   the catalogue and the creative list were asked for with their exact fields,
#              every creative was downloaded into the cache byte for byte, the game took
#              the downloads, and the second run downloaded none
#   housead_display  a house ad of a promoted app was shown: the game logged it and
#              analytics.jsonl holds its display event (ad network "vantorad<kind>")
#   analytics  analytics.jsonl holds scene and level events
#   consent    (a run with --eea yes) the dialog was shown and accepting it stored
#              "ConsentGiven" 1
set -euo pipefail
what=$1 work=$2
fail() { echo "FAIL ($what): $*" >&2; exit 1; }
log1=$work/backend.log.1 game=$work/game
# The request line of PATH in the first run's log, with its fields and status.
request() { grep -m1 "^POST $1 " "$log1" || true; }
expect_request() {
  local line
  line=$(request "$1")
  [[ $line == "POST $1 $2 -> 200" ]] || fail "expected 'POST $1 $2 -> 200', the log has '${line:-nothing}'"
}

case $what in
  sync)
    expect_request /lmr/fetchproject.php "ProjectId=1001 Signature=*** Version=1.0 Platform=Google"
    expect_request /lmr/fetchadplacements.php "ProjectId=1001 Signature=*** Platform=Google"
    grep -q "Project record fetched from server for Project ID: 1001 - Platform: Google" "$work/run1.out" ||
      fail "the game did not take the project record"
    grep -q "Project ad placements fetched from server for Project ID: 1001 - Platform: Google" "$work/run1.out" ||
      fail "the game did not take the placement table"
    ;;
  play)
    grep -Eq "^Level [0-9]+: won in " "$work/run1.out" || fail "no level was won"
    cmake -DFILE="$game/SavedGame.json" -P "$(dirname "$0")/SaveIsValid.cmake" || fail "the save file is not valid"
    grep -q "Game save file successfully loaded from: " "$work/run2.out" || fail "the second run did not load the save"
    if grep "^\[warning\] Lumora: " "$work/run2.out" | grep -qi "save"; then fail "the second run warned about the save"; fi
    ;;
  mediation)
    grep -q "^GET /getconfig/pubvendors -> 200$" "$log1" || fail "no consent lookup"
    expect_request /qn/fetchServerAdIds.php "Signature=*** ProjectId=1001 Platform=Google"
    grep -q "Region Status : NotInEEA" "$work/run1.out" || fail "the region was not read as outside the EEA"
    grep -q "Mediation data fetched from server !" "$work/run1.out" || fail "the ad ids were not taken"
    grep -Eq '"ConsentGiven": *1' "$game/preferences.json" || fail "consent was not stored as given"
    ;;
  houseads)
    expect_request /vantorads/scripts/fetchcpproject.php \
      "ProjectId=1001 Signature=*** Platform=Google Brand=Duskmere Category=Action"
    expect_request /vantorads/scripts/fetchcpadurl.php \
      "ProjectId1=2001 ProjectId2=2002 ProjectId3=2003 ProjectId4=2004 Signature=*** Platform=Google Count=4"
    downloads=$(grep -c "^GET /vantorads/ads/.* -> 200$" "$log1" || true)
    ((downloads > 0)) || fail "no creative was downloaded"
    while read -r link; do
      cmp -s "$work/backend/ads/$link" "$game/$link" || fail "the cached $link differs from the backend's"
    done < <(sed -n 's#^GET /vantorads/ads/\(.*\) -> 200$#\1#p' "$log1" | sort -u)
    extra=$(tail -n +"$(($(wc -l < "$log1") + 1))" "$work/backend.log" | grep -c "^GET /vantorads/ads/" || true)
    ((extra == 0)) || fail "the second run downloaded $extra creatives again"
    grep -q "Ads download Complete." "$work/run1.out" || fail "the game did not report a finished download"
    if grep -q "Ads download Failed." "$work/run1.out" "$work/run2.out"; then fail "a download failed"; fi
    ;;
  housead_display)
    grep -Eq '"Show","[A-Za-z]+","vantorad[a-z]+","(Reef Racer|Pirate Cove|Harbor Keeper|Deep Dive)"' \
      "$game/analytics.jsonl" || fail "no house-ad display of a promoted app in analytics.jsonl"
    grep -Eq "VantorAds \[[A-Z]+\] : Displayed -> Application Name : .+ Platform: Google" "$work/run1.out" ||
      fail "the game did not log a house-ad display"
    ;;
  analytics)
    file=$game/analytics.jsonl
    [[ -f $file ]] || fail "no analytics.jsonl"
    grep -q "MainMenu" "$file" || fail "no scene event for the main menu"
    grep -q "GamePlay" "$file" || fail "no scene event for the level"
    grep -qi "complete" "$file" || fail "no level-complete event"
    ;;
  consent)
    grep -q "^GET /getconfig/pubvendors -> 200$" "$log1" || fail "no consent lookup"
    grep -q "Region Status : InEEA" "$work/run1.out" || fail "the region was not read as in the EEA"
    if grep -q "nothing to click named 'AcceptConsentStatus'" "$work/run1.out"; then
      fail "the dialog was not there to accept"
    fi
    grep -Eq '"ConsentGiven": *1' "$game/preferences.json" || fail "accepting did not store ConsentGiven 1"
    ;;
  *) fail "unknown check" ;;
esac
echo "ok: $what"
