cmake_minimum_required(VERSION 3.22)
# Mends what JUCE 7.0.5 writes about the plug-in in the LV2 bundle (cmake -DTTL_DIR=... -P this):
# its class is only lv2:Plugin, so hosts would not list it among limiters; and with no maker's
# homepage or e-mail it writes empty IRIs, which resolve to the bundle's own file.
set(ttl_file "${TTL_DIR}/dsp.ttl")
file(READ "${ttl_file}" ttl)
string(REPLACE "\ta lv2:Plugin ;\n" "\ta lv2:Plugin, lv2:LimiterPlugin ;\n" ttl "${ttl}")
string(REPLACE "\t\tfoaf:homepage <> ;\n" "" ttl "${ttl}")
string(REPLACE "\t\tfoaf:mbox <> ;\n" "" ttl "${ttl}")
file(WRITE "${ttl_file}" "${ttl}")
