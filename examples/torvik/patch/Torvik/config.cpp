#define TEast 0
#define TWest 1
#define TGuerrila 2
#define TCivilian 3
#define private 0
#define protected 1
#define public 2
#define ReadAndWrite 0
#define ReadAndCreate 1
#define ReadOnly 2
#define ReadOnlyVerified 3
#define TORVIK_VERSION 104

class CfgPatches {
  class Torvik {
    units[] = {"TorvikScout", "TorvikHauler", "TorvikPatrol"};
    weapons[] = {"TorvikR1", "TorvikR2", "TorvikR3"};
    requiredVersion = 1.96;
    requiredAddons[] = {};
    version = TORVIK_VERSION;
  };
};

class CfgModels {
  class Default {
    sectionsInherit = "";
    sections[] = {};
    skeletonName = "";
  };
  class Weapon : Default {
    sections[] = {"zasleh"};
  };
  class torvikr1 : Weapon {
    sections[] = {"zasleh", "torvikr1_sight", "torvikr1_mag"};
  };
  class torvikr2 : Weapon {
    sections[] = {"zasleh", "torvikr2_sight", "torvikr2_mag"};
  };
  class torvikr3 : Weapon {
    sections[] = {"zasleh", "torvikr3_sight", "torvikr3_mag"};
  };
  class torvikscout : Default {
    sectionsInherit = "Default";
    sections[] = {"wheel_1_1", "wheel_1_2", "wheel_2_1", "wheel_2_2", "glass"};
  };
  class torvikhauler : Default {
    sectionsInherit = "Default";
    sections[] = {"wheel_1_1", "wheel_1_2", "wheel_2_1", "wheel_2_2", "glass"};
  };
  class torvikpatrol : Default {
    sectionsInherit = "Default";
    sections[] = {"wheel_1_1", "wheel_1_2", "wheel_2_1", "wheel_2_2", "glass"};
  };
};

class CfgAmmo {
  class Default {};
  class BulletSingle : Default {};
  class Grenade : Default {};
  class TorvikBullet545 : BulletSingle {
    hit = 8;
    indirectHit = 0;
    indirectHitRange = 0.0;
    typicalSpeed = 880;
    minRange = 1;
    minRangeProbab = 0.18;
    midRange = 360;
    midRangeProbab = 0.68;
    maxRange = 720;
    maxRangeProbab = 0.28;
    cost = 24;
    tracerColor[] = {0.9, 0.4, 0.1, 0.8};
    tracerColorR[] = {0.9, 0.4, 0.1, 0.8};
    model = "torvik_545_shell";
    visibleFire = 16;
    audibleFire = 22;
    visibleFireTime = 3;
  };
  class TorvikBullet762 : BulletSingle {
    hit = 11;
    indirectHit = 0;
    indirectHitRange = 0.0;
    typicalSpeed = 830;
    minRange = 1;
    minRangeProbab = 0.21;
    midRange = 420;
    midRangeProbab = 0.71;
    maxRange = 840;
    maxRangeProbab = 0.31;
    cost = 33;
    tracerColor[] = {0.8, 0.8, 0.2, 0.7};
    tracerColorR[] = {0.8, 0.8, 0.2, 0.7};
    model = "torvik_762_shell";
    visibleFire = 16;
    audibleFire = 25;
    visibleFireTime = 3;
  };
  class TorvikGrenade40 : Grenade {
    hit = 30;
    indirectHit = 14;
    indirectHitRange = 6.0;
    typicalSpeed = 75;
    minRange = 30;
    minRangeProbab = 0.40;
    midRange = 800;
    midRangeProbab = 0.90;
    maxRange = 1600;
    maxRangeProbab = 0.50;
    cost = 90;
    tracerColor[] = {0.2, 0.9, 0.2, 0.6};
    tracerColorR[] = {0.2, 0.9, 0.2, 0.6};
    model = "torvik_40_shell";
    visibleFire = 16;
    audibleFire = 44;
    visibleFireTime = 3;
  };
};

class CfgRecoils {
  torvikr1Recoil[] = {0.01, 0.0176, 0.016, 0.02, 0.0132, 0.012,
                      0.03, 0.0088, 0.008, 0.04, 0.0044, 0.004};
  torvikr1RecoilProne[] = {0.01, 0.0176, 0.016, 0.02, 0.0132, 0.012};
  torvikr2Recoil[] = {0.01, 0.0072, 0.016, 0.02, 0.0054, 0.012,
                      0.03, 0.0036, 0.008, 0.04, 0.0018, 0.004};
  torvikr2RecoilProne[] = {0.01, 0.0072, 0.016, 0.02, 0.0054, 0.012};
  torvikr3Recoil[] = {0.01, 0.0248, 0.016, 0.02, 0.0186, 0.012,
                      0.03, 0.0124, 0.008, 0.04, 0.0062, 0.004};
  torvikr3RecoilProne[] = {0.01, 0.0248, 0.016, 0.02, 0.0186, 0.012};
};

class CfgWeapons {
  class Default {};
  class MGun : Default {};
  class Riffle : MGun {};
  class TorvikR1Magazine : Default {
    scopeWeapon = 0;
    scopeMagazine = public;
    displayName = "Torvik R1 carbine magazine";
    ammo = "TorvikBullet545";
    count = 30;
    initSpeed = 880;
    reloadTime = 0.085;
    dispersion = 0.0022;
    sound[] = {"\torvik\sound\torvikr1_shot.wss", db + 3, 1};
    reloadMagazineSound[] = {"\torvik\sound\torvikr1_reload.wss", db - 60, 1};
    magazineReloadTime = 3;
    picture = "\torvik\ui\m_torvikr1.paa";
  };
  class TorvikR2Magazine : Default {
    scopeWeapon = 0;
    scopeMagazine = public;
    displayName = "Torvik R2 marksman rifle magazine";
    ammo = "TorvikBullet762";
    count = 10;
    initSpeed = 830;
    reloadTime = 0.16;
    dispersion = 0.0009;
    sound[] = {"\torvik\sound\torvikr2_shot.wss", db + 1, 1};
    reloadMagazineSound[] = {"\torvik\sound\torvikr2_reload.wss", db - 60, 1};
    magazineReloadTime = 2;
    picture = "\torvik\ui\m_torvikr2.paa";
  };
  class TorvikR3Magazine : Default {
    scopeWeapon = 0;
    scopeMagazine = public;
    displayName = "Torvik R3 support rifle magazine";
    ammo = "TorvikBullet545";
    count = 75;
    initSpeed = 900;
    reloadTime = 0.075;
    dispersion = 0.0031;
    sound[] = {"\torvik\sound\torvikr3_shot.wss", db + 7, 1};
    reloadMagazineSound[] = {"\torvik\sound\torvikr3_reload.wss", db - 60, 1};
    magazineReloadTime = 5;
    picture = "\torvik\ui\m_torvikr3.paa";
  };
  class TorvikR1 : Riffle {
    scopeWeapon = public;
    scopeMagazine = private;
    model = "\torvik\torvikr1";
    modelOptics = "\torvik\optics_torvikr1";
    displayName = "Torvik R1 carbine";
    picture = "\torvik\ui\w_torvikr1.paa";
    magazines[] = {"TorvikR1Magazine"};
    optics = 0;
    opticsZoomMin = 0.35;
    opticsZoomMax = 0.35;
    distanceZoomMin = 100;
    distanceZoomMax = 100;
    weight = 44;
    drySound[] = {"\torvik\sound\dry.wss", db - 50, 1};
    reloadMagazineSound[] = {"\torvik\sound\reload.wss", db - 60, 1};
    handAnim[] = {};
    modes[] = {"Single", "Burst", "FullAuto"};
    class Single {
      multiplier = 1;
      burst = 1;
      displayName = "Single";
      dispersion = 0.0022;
      sound[] = {"\torvik\sound\torvikr1_single.wss", db + 5, 1};
      soundContinuous = 0;
      recoil = "torvikr1Recoil";
      recoilProne = "torvikr1RecoilProne";
      reloadTime = 0.085;
      ffCount = 1;
      autoFire = 0;
      aiRateOfFire = 5.00;
      aiRateOfFireDistance = 400;
      useAction = 0;
      useActionTitle = "";
    };
    class Burst {
      multiplier = 1;
      burst = 3;
      displayName = "Burst";
      dispersion = 0.0031;
      sound[] = {"\torvik\sound\torvikr1_burst.wss", db + 5, 1};
      soundContinuous = 0;
      recoil = "torvikr1Recoil";
      recoilProne = "torvikr1RecoilProne";
      reloadTime = 0.068;
      ffCount = 3;
      autoFire = 0;
      aiRateOfFire = 1.67;
      aiRateOfFireDistance = 600;
      useAction = 0;
      useActionTitle = "";
    };
    class FullAuto {
      multiplier = 1;
      burst = 1;
      displayName = "FullAuto";
      dispersion = 0.0042;
      sound[] = {"\torvik\sound\torvikr1_fullauto.wss", db + 5, 1};
      soundContinuous = 0;
      recoil = "torvikr1Recoil";
      recoilProne = "torvikr1RecoilProne";
      reloadTime = 0.085;
      ffCount = 1;
      autoFire = 1;
      aiRateOfFire = 5.00;
      aiRateOfFireDistance = 400;
      useAction = 0;
      useActionTitle = "";
    };
  };
  class TorvikR2 : Riffle {
    scopeWeapon = public;
    scopeMagazine = private;
    model = "\torvik\torvikr2";
    modelOptics = "\torvik\optics_torvikr2";
    displayName = "Torvik R2 marksman rifle";
    picture = "\torvik\ui\w_torvikr2.paa";
    magazines[] = {"TorvikR2Magazine"};
    optics = 1;
    opticsZoomMin = 0.08;
    opticsZoomMax = 0.35;
    distanceZoomMin = 400;
    distanceZoomMax = 100;
    weight = 40;
    drySound[] = {"\torvik\sound\dry.wss", db - 50, 1};
    reloadMagazineSound[] = {"\torvik\sound\reload.wss", db - 60, 1};
    handAnim[] = {};
    modes[] = {"Single", "Burst", "FullAuto"};
    class Single {
      multiplier = 1;
      burst = 1;
      displayName = "Single";
      dispersion = 0.0009;
      sound[] = {"\torvik\sound\torvikr2_single.wss", db + 5, 1};
      soundContinuous = 0;
      recoil = "torvikr2Recoil";
      recoilProne = "torvikr2RecoilProne";
      reloadTime = 0.160;
      ffCount = 1;
      autoFire = 0;
      aiRateOfFire = 5.00;
      aiRateOfFireDistance = 400;
      useAction = 0;
      useActionTitle = "";
    };
    class Burst {
      multiplier = 1;
      burst = 3;
      displayName = "Burst";
      dispersion = 0.0013;
      sound[] = {"\torvik\sound\torvikr2_burst.wss", db + 5, 1};
      soundContinuous = 0;
      recoil = "torvikr2Recoil";
      recoilProne = "torvikr2RecoilProne";
      reloadTime = 0.128;
      ffCount = 3;
      autoFire = 0;
      aiRateOfFire = 1.67;
      aiRateOfFireDistance = 600;
      useAction = 0;
      useActionTitle = "";
    };
    class FullAuto {
      multiplier = 1;
      burst = 1;
      displayName = "FullAuto";
      dispersion = 0.0017;
      sound[] = {"\torvik\sound\torvikr2_fullauto.wss", db + 5, 1};
      soundContinuous = 0;
      recoil = "torvikr2Recoil";
      recoilProne = "torvikr2RecoilProne";
      reloadTime = 0.160;
      ffCount = 1;
      autoFire = 1;
      aiRateOfFire = 5.00;
      aiRateOfFireDistance = 400;
      useAction = 0;
      useActionTitle = "";
    };
  };
  class TorvikR3 : Riffle {
    scopeWeapon = public;
    scopeMagazine = private;
    model = "\torvik\torvikr3";
    modelOptics = "\torvik\optics_torvikr3";
    displayName = "Torvik R3 support rifle";
    picture = "\torvik\ui\w_torvikr3.paa";
    magazines[] = {"TorvikR3Magazine"};
    optics = 0;
    opticsZoomMin = 0.35;
    opticsZoomMax = 0.35;
    distanceZoomMin = 100;
    distanceZoomMax = 100;
    weight = 53;
    drySound[] = {"\torvik\sound\dry.wss", db - 50, 1};
    reloadMagazineSound[] = {"\torvik\sound\reload.wss", db - 60, 1};
    handAnim[] = {};
    modes[] = {"Single", "Burst", "FullAuto"};
    class Single {
      multiplier = 1;
      burst = 1;
      displayName = "Single";
      dispersion = 0.0031;
      sound[] = {"\torvik\sound\torvikr3_single.wss", db + 5, 1};
      soundContinuous = 0;
      recoil = "torvikr3Recoil";
      recoilProne = "torvikr3RecoilProne";
      reloadTime = 0.075;
      ffCount = 1;
      autoFire = 0;
      aiRateOfFire = 5.00;
      aiRateOfFireDistance = 400;
      useAction = 0;
      useActionTitle = "";
    };
    class Burst {
      multiplier = 1;
      burst = 3;
      displayName = "Burst";
      dispersion = 0.0043;
      sound[] = {"\torvik\sound\torvikr3_burst.wss", db + 5, 1};
      soundContinuous = 0;
      recoil = "torvikr3Recoil";
      recoilProne = "torvikr3RecoilProne";
      reloadTime = 0.060;
      ffCount = 3;
      autoFire = 0;
      aiRateOfFire = 1.67;
      aiRateOfFireDistance = 600;
      useAction = 0;
      useActionTitle = "";
    };
    class FullAuto {
      multiplier = 1;
      burst = 1;
      displayName = "FullAuto";
      dispersion = 0.0059;
      sound[] = {"\torvik\sound\torvikr3_fullauto.wss", db + 5, 1};
      soundContinuous = 0;
      recoil = "torvikr3Recoil";
      recoilProne = "torvikr3RecoilProne";
      reloadTime = 0.075;
      ffCount = 1;
      autoFire = 1;
      aiRateOfFire = 5.00;
      aiRateOfFireDistance = 400;
      useAction = 0;
      useActionTitle = "";
    };
  };
};

class CfgVehicles {
  class All {};
  class AllVehicles : All {};
  class Land : AllVehicles {};
  class LandVehicle : Land {};
  class Car : LandVehicle {};
  class Truck : Car {};
  class TorvikScout : Car {
    scope = public;
    side = TWest;
    displayName = "Torvik scout car";
    model = "\torvik\torvikscout";
    picture = "\torvik\ui\v_torvikscout.paa";
    maxSpeed = 90;
    transportSoldier = 6;
    armor = 50;
    cost = 29000;
    fuelCapacity = 120;
    hasGunner = 0;
    weapons[] = {};
    magazines[] = {};
    soundEngine[] = {"\torvik\sound\torvikscout_engine.wss", db - 10, 1};
    soundEnviron[] = {"\torvik\sound\gravel.wss", db - 30, 1};
    typicalCargo[] = {"SoldierWB", "SoldierWB"};
    class TransportWeapons {
      class _xTorvikR1 {
        weapon = "TorvikR1";
        count = 3;
      };
      class _xTorvikR2 {
        weapon = "TorvikR2";
        count = 3;
      };
      class _xTorvikR3 {
        weapon = "TorvikR3";
        count = 3;
      };
    };
    class TransportMagazines {
      class _xTorvikR1Magazine {
        magazine = "TorvikR1Magazine";
        count = 18;
      };
      class _xTorvikR2Magazine {
        magazine = "TorvikR2Magazine";
        count = 18;
      };
      class _xTorvikR3Magazine {
        magazine = "TorvikR3Magazine";
        count = 18;
      };
    };
  };
  class TorvikHauler : Truck {
    scope = public;
    side = TWest;
    displayName = "Torvik supply truck";
    model = "\torvik\torvikhauler";
    picture = "\torvik\ui\v_torvikhauler.paa";
    maxSpeed = 70;
    transportSoldier = 4;
    armor = 40;
    cost = 27000;
    fuelCapacity = 100;
    hasGunner = 0;
    weapons[] = {};
    magazines[] = {};
    soundEngine[] = {"\torvik\sound\torvikhauler_engine.wss", db - 10, 1};
    soundEnviron[] = {"\torvik\sound\gravel.wss", db - 30, 1};
    typicalCargo[] = {"SoldierWB", "SoldierWB"};
    class TransportWeapons {
      class _xTorvikR1 {
        weapon = "TorvikR1";
        count = 2;
      };
      class _xTorvikR2 {
        weapon = "TorvikR2";
        count = 2;
      };
      class _xTorvikR3 {
        weapon = "TorvikR3";
        count = 2;
      };
    };
    class TransportMagazines {
      class _xTorvikR1Magazine {
        magazine = "TorvikR1Magazine";
        count = 12;
      };
      class _xTorvikR2Magazine {
        magazine = "TorvikR2Magazine";
        count = 12;
      };
      class _xTorvikR3Magazine {
        magazine = "TorvikR3Magazine";
        count = 12;
      };
    };
  };
  class TorvikPatrol : Car {
    scope = public;
    side = TWest;
    displayName = "Torvik patrol jeep";
    model = "\torvik\torvikpatrol";
    picture = "\torvik\ui\v_torvikpatrol.paa";
    maxSpeed = 100;
    transportSoldier = 8;
    armor = 60;
    cost = 30000;
    fuelCapacity = 140;
    hasGunner = 0;
    weapons[] = {};
    magazines[] = {};
    soundEngine[] = {"\torvik\sound\torvikpatrol_engine.wss", db - 10, 1};
    soundEnviron[] = {"\torvik\sound\gravel.wss", db - 30, 1};
    typicalCargo[] = {"SoldierWB", "SoldierWB"};
    class TransportWeapons {
      class _xTorvikR1 {
        weapon = "TorvikR1";
        count = 4;
      };
      class _xTorvikR2 {
        weapon = "TorvikR2";
        count = 4;
      };
      class _xTorvikR3 {
        weapon = "TorvikR3";
        count = 4;
      };
    };
    class TransportMagazines {
      class _xTorvikR1Magazine {
        magazine = "TorvikR1Magazine";
        count = 24;
      };
      class _xTorvikR2Magazine {
        magazine = "TorvikR2Magazine";
        count = 24;
      };
      class _xTorvikR3Magazine {
        magazine = "TorvikR3Magazine";
        count = 24;
      };
    };
  };
};