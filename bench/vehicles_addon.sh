# Sourced by the benchmarks that share one addon and one patch of it (from the work
# folder): the addon is mostly model-like binaries and incompressible textures with some
# class configuration text, the patch replaces its config.cpp and two models and adds a
# texture. The same seeds every time, so figures of different runs and scripts compare.

# Vehicles/: of every 54 parts, 2 of text (config.cpp and four included parts), 30 of
# models (20 files), 22 of textures (44 files).
#   make_vehicles_addon FIXTURE MEGABYTES
make_vehicles_addon() {
  local fixture=$1 total=$(($2 * 1024 * 1024)) i
  "$fixture" make-file Vehicles/config.cpp text $((total / 54)) 5401
  for i in 1 2 3 4; do
    "$fixture" make-file "Vehicles/scripts/cfg_part$i.hpp" text $((total / 54 / 4)) $((5410 + i))
  done
  for i in $(seq 1 20); do
    "$fixture" make-file "Vehicles/models/vehicle_$i.p3d" model $((total * 30 / 54 / 20)) \
      $((5420 + i))
  done
  for i in $(seq 1 44); do
    "$fixture" make-file "Vehicles/textures/vehicle_${i}_co.paa" random $((total * 22 / 54 / 44)) \
      $((5450 + i))
  done
}

# project/patch/Vehicles/: a new config.cpp, two models replaced, one texture added, a
# quarter of MEGABYTES each.
#   make_vehicles_patch FIXTURE MEGABYTES
make_vehicles_patch() {
  local fixture=$1 patch=project/patch/Vehicles part=$(($2 * 1024 * 1024 / 4))
  "$fixture" make-file "$patch/config.cpp" text "$part" 5501
  "$fixture" make-file "$patch/models/vehicle_3.p3d" model "$part" 5502
  "$fixture" make-file "$patch/models/vehicle_7.p3d" model "$part" 5503
  "$fixture" make-file "$patch/textures/vehicle_45_co.paa" random "$part" 5504
}
