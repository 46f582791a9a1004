#!/usr/bin/env bats
load "$SUITE_TESTLIB/common"
