#!/bin/sh
# sign_runner.sh IN OUT WORK [STATUS]: signs the program file IN as OUT with a certificate
# and key made for this one run in WORK (self-signed, valid one day, thrown away with
# WORK). With STATUS, the exit status is written to that file once the signing has ended
# (whole, by a rename) and the tools' output to WORK/sign.log: for a caller that cannot
# wait for this process, such as a Windows program under Wine starting a Unix one.
set -u
in=$1
out=$2
work=$3

sign() {
  mkdir -p "$work" &&
    openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=test \
      -keyout "$work/key.pem" -out "$work/cert.pem" &&
    rm -f "$out" &&
    osslsigncode sign -certs "$work/cert.pem" -key "$work/key.pem" -n "Test patch" \
      -in "$in" -out "$out"
}

if [ $# -ge 4 ]; then
  mkdir -p "$work"
  if sign >"$work/sign.log" 2>&1; then status=0; else status=$?; fi
  echo "$status" >"$4.part" && mv "$4.part" "$4"
  exit "$status"
fi
sign
