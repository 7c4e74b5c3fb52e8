# cmake -DFROM=<template> -DTO=<bin/runner.exe> -P CopyRunnerTemplate.cmake
# Copies the runner template when there is one and it differs from the copy.
if(EXISTS "${FROM}")
  file(COPY_FILE "${FROM}" "${TO}" ONLY_IF_DIFFERENT)
endif()
