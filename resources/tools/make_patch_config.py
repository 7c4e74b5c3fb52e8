#!/usr/bin/env python3
"""Writes the default patch file, patch/Torvik/config.cpp: a class configuration for
three invented rifles of the Torvik addon, their ammunition, recoil curves, models and
two vehicles that carry them. Tabs for indentation, CR LF line ends, no line break after
the last line, plain ASCII. Deterministic: the same text on every run.

    python3 make_patch_config.py OUTPUT  (examples/torvik/patch/Torvik/config.cpp)
"""
import sys

RIFLES = [
    # name, display name, calibre key, muzzle velocity, rate (s), dispersion, magazine
    ("TorvikR1", "Torvik R1 carbine", "545", 880, 0.085, 0.0022, 30),
    ("TorvikR2", "Torvik R2 marksman rifle", "762", 830, 0.16, 0.0009, 10),
    ("TorvikR3", "Torvik R3 support rifle", "545", 900, 0.075, 0.0031, 75),
]
AMMO = [
    # key, class, hit, indirect hit, indirect range, speed, tracer colour
    ("545", "TorvikBullet545", 8, 0, 0.0, 880, "0.9, 0.4, 0.1, 0.8"),
    ("762", "TorvikBullet762", 11, 0, 0.0, 830, "0.8, 0.8, 0.2, 0.7"),
    ("40", "TorvikGrenade40", 30, 14, 6.0, 75, "0.2, 0.9, 0.2, 0.6"),
]
VEHICLES = [
    ("TorvikScout", "Torvik scout car", "Car", 3, 90),
    ("TorvikHauler", "Torvik supply truck", "Truck", 2, 70),
    ("TorvikPatrol", "Torvik patrol jeep", "Car", 4, 100),
]


class Writer:
    def __init__(self):
        self.lines = []
        self.depth = 0

    def line(self, text=""):
        self.lines.append(("\t" * self.depth + text) if text else "")

    def open(self, header):
        self.line(header)
        self.line("{")
        self.depth += 1

    def close(self):
        self.depth -= 1
        self.line("};")

    def text(self):
        return "\r\n".join(self.lines)


def defines(w):
    w.line("#define TEast 0")
    w.line("#define TWest 1")
    w.line("#define TGuerrila 2")
    w.line("#define TCivilian 3")
    w.line("#define private 0")
    w.line("#define protected 1")
    w.line("#define public 2")
    w.line("#define ReadAndWrite 0")
    w.line("#define ReadAndCreate 1")
    w.line("#define ReadOnly 2")
    w.line("#define ReadOnlyVerified 3")
    w.line("#define TORVIK_VERSION 104")
    w.line()


def cfg_patches(w):
    w.open("class CfgPatches")
    w.open("class Torvik")
    w.line("units[] = {" + ", ".join(f'"{v[0]}"' for v in VEHICLES) + "};")
    w.line("weapons[] = {" + ", ".join(f'"{r[0]}"' for r in RIFLES) + "};")
    w.line("requiredVersion = 1.96;")
    w.line("requiredAddons[] = {};")
    w.line("version = TORVIK_VERSION;")
    w.close()
    w.close()
    w.line()


def cfg_models(w):
    w.open("class CfgModels")
    w.open("class Default")
    w.line("sectionsInherit = \"\";")
    w.line("sections[] = {};")
    w.line("skeletonName = \"\";")
    w.close()
    w.open("class Weapon: Default")
    w.line("sections[] = {\"zasleh\"};")
    w.close()
    for name, *_ in RIFLES:
        w.open(f"class {name.lower()}: Weapon")
        w.line(f'sections[] = {{"zasleh", "{name.lower()}_sight", "{name.lower()}_mag"}};')
        w.close()
    for name, *_ in VEHICLES:
        w.open(f"class {name.lower()}: Default")
        w.line("sectionsInherit = \"Default\";")
        w.line('sections[] = {"wheel_1_1", "wheel_1_2", "wheel_2_1", "wheel_2_2", "glass"};')
        w.close()
    w.close()
    w.line()


def cfg_ammo(w):
    w.open("class CfgAmmo")
    w.line("class Default {};")
    w.line("class BulletSingle: Default {};")
    w.line("class Grenade: Default {};")
    for key, cls, hit, ihit, irange, speed, tracer in AMMO:
        base = "Grenade" if ihit else "BulletSingle"
        w.open(f"class {cls}: {base}")
        w.line(f"hit = {hit};")
        w.line(f"indirectHit = {ihit};")
        w.line(f"indirectHitRange = {irange};")
        w.line(f"typicalSpeed = {speed};")
        w.line(f"minRange = {1 if not ihit else 30};")
        w.line(f"minRangeProbab = 0.{10 + hit};")
        w.line(f"midRange = {200 + 20 * hit};")
        w.line(f"midRangeProbab = 0.{60 + hit};")
        w.line(f"maxRange = {400 + 40 * hit};")
        w.line(f"maxRangeProbab = 0.{20 + hit};")
        w.line(f"cost = {hit * 3};")
        w.line(f"tracerColor[] = {{{tracer}}};")
        w.line(f"tracerColorR[] = {{{tracer}}};")
        w.line(f'model = "torvik_{key}_shell";')
        w.line("visibleFire = 16;")
        w.line(f"audibleFire = {14 + hit};")
        w.line("visibleFireTime = 3;")
        w.close()
    w.close()
    w.line()


def cfg_recoils(w):
    w.open("class CfgRecoils")
    for name, _, _, _, rate, disp, _ in RIFLES:
        steps = []
        for i in range(4):
            steps.append(f"{0.01 + 0.01 * i:.2f}, {disp * (4 - i) * 2:.4f}, {0.004 * (4 - i):.3f}")
        w.line(f"{name.lower()}Recoil[] = {{{', '.join(steps)}}};")
        w.line(f"{name.lower()}RecoilProne[] = {{{', '.join(steps[:2])}}};")
    w.close()
    w.line()


def magazine(w, rifle):
    name, display, calibre, speed, rate, disp, count = rifle
    ammo = next(a[1] for a in AMMO if a[0] == calibre)
    w.open(f"class {name}Magazine: Default")
    w.line("scopeWeapon = 0;")
    w.line("scopeMagazine = public;")
    w.line(f'displayName = "{display} magazine";')
    w.line(f'ammo = "{ammo}";')
    w.line(f"count = {count};")
    w.line(f"initSpeed = {speed};")
    w.line(f"reloadTime = {rate};")
    w.line(f"dispersion = {disp};")
    w.line(f'sound[] = {{"\\torvik\\sound\\{name.lower()}_shot.wss", db+{count // 10}, 1}};')
    w.line(f'reloadMagazineSound[] = {{"\\torvik\\sound\\{name.lower()}_reload.wss", db-60, 1}};')
    w.line(f"magazineReloadTime = {2 + count // 25};")
    w.line(f'picture = "\\torvik\\ui\\m_{name.lower()}.paa";')
    w.close()


def fire_modes(w, rifle):
    name, _, _, _, rate, disp, count = rifle
    modes = [("Single", 1, 1.0), ("Burst", 3, 1.4), ("FullAuto", 1, 1.9)]
    w.line('modes[] = {"Single", "Burst", "FullAuto"};')
    for mode, burst, spread in modes:
        w.open(f"class {mode}")
        w.line(f"multiplier = 1;")
        w.line(f"burst = {burst};")
        w.line(f'displayName = "{mode}";')
        w.line(f"dispersion = {disp * spread:.4f};")
        w.line(f'sound[] = {{"\\torvik\\sound\\{name.lower()}_{mode.lower()}.wss", db+5, 1}};')
        w.line("soundContinuous = 0;")
        w.line(f'recoil = "{name.lower()}Recoil";')
        w.line(f'recoilProne = "{name.lower()}RecoilProne";')
        w.line(f"reloadTime = {rate * (1 if mode != 'Burst' else 0.8):.3f};")
        w.line(f"ffCount = {burst};")
        w.line(f"autoFire = {1 if mode == 'FullAuto' else 0};")
        w.line(f"aiRateOfFire = {5.0 / burst:.2f};")
        w.line(f"aiRateOfFireDistance = {300 + 100 * burst};")
        w.line(f"useAction = 0;")
        w.line(f'useActionTitle = "";')
        w.close()


def cfg_weapons(w):
    w.open("class CfgWeapons")
    w.line("class Default {};")
    w.line("class MGun: Default {};")
    w.line("class Riffle: MGun {};")
    for rifle in RIFLES:
        magazine(w, rifle)
    for rifle in RIFLES:
        name, display, calibre, speed, rate, disp, count = rifle
        w.open(f"class {name}: Riffle")
        w.line("scopeWeapon = public;")
        w.line("scopeMagazine = private;")
        w.line(f'model = "\\torvik\\{name.lower()}";')
        w.line(f'modelOptics = "\\torvik\\optics_{name.lower()}";')
        w.line(f'displayName = "{display}";')
        w.line(f'picture = "\\torvik\\ui\\w_{name.lower()}.paa";')
        w.line(f'magazines[] = {{"{name}Magazine"}};')
        w.line(f"optics = {1 if name == 'TorvikR2' else 0};")
        w.line(f"opticsZoomMin = {0.08 if name == 'TorvikR2' else 0.35};")
        w.line("opticsZoomMax = 0.35;")
        w.line(f"distanceZoomMin = {400 if name == 'TorvikR2' else 100};")
        w.line("distanceZoomMax = 100;")
        w.line(f"weight = {38 + count // 5};")
        w.line(f'drySound[] = {{"\\torvik\\sound\\dry.wss", db-50, 1}};')
        w.line('reloadMagazineSound[] = {"\\torvik\\sound\\reload.wss", db-60, 1};')
        w.line("handAnim[] = {};")
        fire_modes(w, rifle)
        w.close()
    w.close()
    w.line()


def cfg_vehicles(w):
    w.open("class CfgVehicles")
    w.line("class All {};")
    w.line("class AllVehicles: All {};")
    w.line("class Land: AllVehicles {};")
    w.line("class LandVehicle: Land {};")
    w.line("class Car: LandVehicle {};")
    w.line("class Truck: Car {};")
    for name, display, base, crew, speed in VEHICLES:
        w.open(f"class {name}: {base}")
        w.line("scope = public;")
        w.line("side = TWest;")
        w.line(f'displayName = "{display}";')
        w.line(f'model = "\\torvik\\{name.lower()}";')
        w.line(f'picture = "\\torvik\\ui\\v_{name.lower()}.paa";')
        w.line(f"maxSpeed = {speed};")
        w.line(f"transportSoldier = {crew * 2};")
        w.line(f"armor = {20 + crew * 10};")
        w.line(f"cost = {20000 + speed * 100};")
        w.line(f"fuelCapacity = {60 + crew * 20};")
        w.line("hasGunner = 0;")
        w.line(f'weapons[] = {{}};')
        w.line(f'magazines[] = {{}};')
        w.line(f'soundEngine[] = {{"\\torvik\\sound\\{name.lower()}_engine.wss", db-10, 1}};')
        w.line(f'soundEnviron[] = {{"\\torvik\\sound\\gravel.wss", db-30, 1}};')
        w.line('typicalCargo[] = {"SoldierWB", "SoldierWB"};')
        w.open("class TransportWeapons")
        for rifle in RIFLES:
            w.open(f"class _x{rifle[0]}")
            w.line(f'weapon = "{rifle[0]}";')
            w.line(f"count = {crew};")
            w.close()
        w.close()
        w.open("class TransportMagazines")
        for rifle in RIFLES:
            w.open(f"class _x{rifle[0]}Magazine")
            w.line(f'magazine = "{rifle[0]}Magazine";')
            w.line(f"count = {crew * 6};")
            w.close()
        w.close()
        w.close()
    w.close()


def main():
    w = Writer()
    defines(w)
    cfg_patches(w)
    cfg_models(w)
    cfg_ammo(w)
    cfg_recoils(w)
    cfg_weapons(w)
    cfg_vehicles(w)
    data = w.text().encode("ascii")
    with open(sys.argv[1], "wb") as out:
        out.write(data)
    breaks = data.count(b"\r\n")
    print(f"{sys.argv[1]}: {len(data)} bytes, {breaks} line breaks")


if __name__ == "__main__":
    main()
