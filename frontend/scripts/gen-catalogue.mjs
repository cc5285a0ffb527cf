// Writes the built-in trainer catalogue: src/data/builtInCatalogue.ts and its JSON copy
// tests/fixtures/catalogue/built_in_catalogue.json that the C++ record tests read.
// Run from frontend/: `node scripts/gen-catalogue.mjs`. Edit the lists here, never the outputs.
import { writeFileSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const CATEGORY = {
  M: "General Mechanics",
  V: "Vigor & Defense",
  W: "Wealth & Commerce",
  L: "Locomotion & Physics",
  A: "Arsenal & Supplies",
};
const KIND = { t: "toggle", g: "gauge", c: "nixiecounter" };

// Hotkey labels of the outside trainers, taken in cheat order.
const NUM_KEYS = ["0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ".", "+", "/", "*"].map((key) => `Num ${key}`);
const FUNCTION_KEYS = Array.from({ length: 12 }, (_, i) => `F${i + 1}`);
const OUTSIDE_HOTKEYS = ["", "Ctrl+", "Alt+", "Shift+"].flatMap((prefix) =>
  [...NUM_KEYS, ...FUNCTION_KEYS].map((key) => prefix + key),
);

// Trainers of the outside maker. Each cheat line: kind (t switch, g gauge, c counter),
// category letter (see CATEGORY), name.
const OUTSIDE = [
  {
    id: "ac_mirage",
    title: "Assassin's Creed Mirage",
    executable: "ACMirage.exe",
    cheats: `
      t V Infinite Health
      t L No Fall Damage
      t M Undetected by Guards
      t M Unlimited Eagle Vision
      t M Infinite Assassin Focus
      t A Infinite Throwing Knives
      t A Infinite Smoke Bombs
      t A Infinite Blowdarts
      t M No Notoriety
      t W Free Merchant Purchases
      t M Instant Skill Unlock
      t L Super Jump
      t M Freeze Time of Day
      t M One-Hit Kills
      t M Disable Alarm Bells
      g L Set Game Speed
      g L Set Player Speed
      g M Experience Multiplier
      c W Edit Reals
      c M Edit Skill Points
      c W Edit Upgrade Materials`,
  },
  {
    id: "baldurs_gate_3",
    title: "Baldur's Gate 3",
    executable: "bg3.exe",
    cheats: `
      t V Infinite HP
      t M Unlimited Spell Slots
      t M Infinite Actions
      t M Infinite Bonus Actions
      t M Infinite Reactions
      t L Infinite Movement
      t M Always Critical Hit
      t M Always Pass Skill Checks
      t M Free Long Rest
      t W Free Trading
      t M No Carry Weight Limit
      t A Infinite Consumables
      t V Enemies Always Miss
      g L Set Game Speed
      g L Set Movement Speed
      g M Experience Multiplier
      c W Edit Gold
      c M Edit Inspiration Points`,
  },
  {
    id: "black_myth_wukong",
    title: "Black Myth: Wukong",
    executable: "b1-Win64-Shipping.exe",
    cheats: `
      t V Infinite Health
      t V Infinite Stamina
      t V Infinite Mana
      t M Infinite Focus
      t M No Spell Cooldowns
      t M Infinite Transformation Duration
      t V Infinite Gourd Drinks
      t M One-Hit Kills
      t M Instant Spirit Skill Charge
      t V No Status Ailments
      t M Max Focus Points on Hit
      t W Free Shopping
      t M Ignore Crafting Requirements
      t V Perfect Dodge Always
      t M Freeze Immobilize Duration
      t L Infinite Cloud Step
      g L Set Game Speed
      g L Set Movement Speed
      g L Set Dodge Distance
      g M Damage Multiplier
      g V Defense Multiplier
      g W Will Gain Multiplier
      g M Experience Multiplier
      g V Stamina Regeneration Rate
      g M Spirit Gain Rate
      c W Edit Will
      c M Edit Sparks
      c M Edit Character Level
      c M Edit Experience
      c M Edit Spirit Essence
      c W Edit Mind Cores
      c W Edit Loong Scales
      c W Edit Golden Loong Bones
      c A Edit Celestial Pills
      c W Edit Medicine Ingredients
      c W Edit Crafting Materials
      c M Edit Spirit Skill Charges
      c M Edit Vessel Charges
      c M Edit Gourd Level
      c M Edit Soaks
      c V Edit Max Health
      c V Edit Max Mana
      c V Edit Max Stamina`,
  },
  {
    id: "cyberpunk2077",
    title: "Cyberpunk 2077",
    executable: "Cyberpunk2077.exe",
    cheats: `
      t V Infinite Health
      t V Infinite Stamina
      t M Infinite RAM
      t A Infinite Ammo
      t A No Reload
      t A Infinite Grenades
      t V Instant Health Item Recharge
      t M No Cyberware Cooldown
      t M Infinite Sandevistan
      t M Infinite Optical Camo
      t M No Police Heat
      t M Instant Quickhack Upload
      t M Unlimited Breach Time
      t L No Fall Damage
      t L Super Jump
      t L Unlimited Double Jump
      t W Free Crafting
      t W Free Vendor Purchases
      t M Ignore Street Cred Requirements
      t V Invulnerable Vehicles
      t L Infinite Vehicle Boost
      t M No Cyberdeck Overheat
      t M One-Hit Kills
      t M Freeze Time of Day
      g L Set Game Speed
      g L Set Player Speed
      g L Set Jump Height
      g M Damage Multiplier
      g M Experience Multiplier
      g W Eddies Multiplier
      g V Armor Multiplier
      c W Edit Eurodollars
      c M Edit Attribute Points
      c M Edit Perk Points
      c M Edit Relic Points
      c M Edit Street Cred Level
      c M Edit Character Level
      c W Edit Crafting Components
      c W Edit Rare Components
      c W Edit Epic Components
      c W Edit Legendary Components
      c V Edit MaxDoc Stock
      c A Edit Bounce Back Stock
      c M Edit Cyberware Capacity`,
  },
  {
    id: "dark_souls_3",
    title: "Dark Souls III",
    executable: "DarkSoulsIII.exe",
    cheats: `
      t V Infinite HP
      t V Infinite Stamina
      t V Infinite FP
      t V Infinite Estus Flasks
      t A Infinite Ashen Estus
      t A Infinite Consumables
      t V Invincible
      t V No Poise Break
      t M One-Hit Kills
      t M No Souls Lost on Death
      t M Disable Enemy AI
      t M Freeze Enemies in Place
      t L No Fall Damage
      t L Fast Roll
      t M No Equip Load Penalty
      t V Immune to Frostbite & Bleed
      t A Infinite Weapon Durability
      t M Ignore Stat Requirements
      t M Unlock All Bonfires
      t M Level Up Without Souls
      t W Free Shopping
      t M Permanent Ember State
      t V Infinite Poise
      t M Enemies Ignore You
      t M Infinite Spell Casts
      t L Moon Jump
      g L Set Game Speed
      g L Set Player Speed
      c W Edit Souls
      c M Edit Soul Level
      c W Edit Titanite Shards`,
  },
  {
    id: "dying_light_2",
    title: "Dying Light 2 Stay Human",
    executable: "DyingLightGame_x64_rwdi.exe",
    cheats: `
      t V Infinite Health
      t V Infinite Stamina
      t V Infinite Immunity
      t A Infinite Weapon Durability
      t A Infinite Ammo
      t A Infinite Throwables
      t V Infinite Medkits
      t L No Fall Damage
      t L Super Jump
      t L Infinite Paraglider Stamina
      t M Freeze Day/Night Cycle
      t M Infinite UV Flashlight
      t M Instant Crafting
      t W Free Crafting
      t W Free Trader Purchases
      t M No Inhibitor Requirements
      t M One-Hit Kills
      t M Invisible to Infected
      t M Unlimited Grappling Hook
      t V Instant Stamina Regeneration
      g L Set Game Speed
      g L Set Player Speed
      g L Set Jump Height
      g M Damage Multiplier
      g M Combat XP Multiplier
      g M Parkour XP Multiplier
      c W Edit Old World Money
      c M Edit Inhibitors
      c M Edit Combat Skill Points
      c M Edit Parkour Skill Points
      c W Edit Crafting Materials
      c W Edit Military Tech
      c A Edit Lockpicks`,
  },
  {
    id: "elden_ring",
    title: "Elden Ring Shadow of the Erdtree",
    executable: "eldenring.exe",
    cheats: `
      t V Infinite HP
      t V Infinite Stamina
      t V Infinite FP
      t V Infinite Flask Charges
      t A Infinite Items
      t V God Mode
      t M One-Hit Kills
      t M No Runes Lost on Death
      t L No Fall Damage
      t L Infinite Torrent Jumps
      t M Ignore Stat Requirements
      t M Infinite Spirit Ash Summons
      t M Enemies Ignore You
      t M Unlock All Sites of Grace
      t W Free Merchant Purchases
      t V Immune to Scarlet Rot
      g L Set Game Speed
      g L Set Player Speed
      g L Set Torrent Speed
      g M Damage Multiplier
      g W Rune Gain Multiplier
      g V Defense Multiplier
      c W Edit Runes
      c M Edit Rune Level
      c M Edit Vigor
      c M Edit Mind
      c M Edit Endurance
      c M Edit Strength
      c M Edit Dexterity
      c M Edit Intelligence
      c M Edit Faith
      c M Edit Arcane
      c W Edit Smithing Stones
      c W Edit Golden Seeds
      c W Edit Sacred Tears
      c M Edit Scadutree Blessing`,
  },
  {
    id: "fallout4",
    title: "Fallout 4",
    executable: "Fallout4.exe",
    cheats: `
      t V Infinite Health
      t V Infinite Action Points
      t V No Radiation Damage
      t A Infinite Ammo
      t A No Reload
      t M Infinite Fusion Core Power
      t V Infinite Stimpaks
      t M Unlimited Carry Weight
      t L No Fall Damage
      t L Super Jump
      t W Free Settlement Building
      t M Instant Perk Unlock
      t M Always Pass Speech Checks
      t M Lockpicks Never Break
      t M Instant Terminal Hacking
      t W Free Vendor Purchases
      t M Full VATS Critical Meter
      t V Invulnerable Companions
      t M One-Hit Kills
      t M Freeze Time of Day
      g L Set Game Speed
      c W Edit Bottle Caps
      c M Edit Perk Points`,
  },
  {
    id: "ghost_of_tsushima",
    title: "Ghost of Tsushima",
    executable: "GhostOfTsushima.exe",
    cheats: `
      t V Infinite Health
      t V Infinite Resolve
      t V Perfect Parry Always
      t A Infinite Arrows
      t A Infinite Ghost Weapons
      t M One-Hit Kills
      t M Always Win Standoffs
      t M Undetected by Mongols
      t L Infinite Horse Stamina
      t L No Fall Damage
      t M Instant Technique Unlock
      t M Freeze Time of Day
      t W Free Merchant Upgrades
      t M Infinite Ghost Stance
      t V No Stagger
      g L Set Game Speed
      g L Set Player Speed
      g M Damage Multiplier
      c W Edit Supplies
      c M Edit Technique Points
      c M Edit Legend Level
      c W Edit Bamboo
      c W Edit Linen
      c W Edit Leather
      c W Edit Iron
      c W Edit Gold
      c W Edit Yew Wood
      c W Edit Silk
      c W Edit Flowers
      c M Edit Charm Slots
      c A Edit Kunai
      c A Edit Smoke Bombs
      c A Edit Sticky Bombs`,
  },
  {
    id: "god_of_war",
    title: "God of War",
    executable: "GoW.exe",
    cheats: `
      t V Infinite Health
      t V Infinite Rage
      t M No Runic Attack Cooldowns
      t M One-Hit Kills
      t V Invincible Atreus
      t A Infinite Atreus Arrows
      t W Free Crafting
      t W Free Shop Purchases
      g L Set Game Speed
      g L Set Player Speed
      g M Damage Multiplier
      g V Defense Multiplier
      g M Experience Multiplier
      g W Hacksilver Multiplier
      c W Edit Hacksilver
      c M Edit XP`,
  },
  {
    id: "gta5",
    title: "Grand Theft Auto V",
    executable: "GTA5.exe",
    cheats: `
      t V Infinite Health
      t V Infinite Armor
      t V Infinite Stamina
      t A Infinite Ammo
      t A No Reload
      t M Never Wanted
      t M Infinite Special Ability
      t L Super Jump
      t L Super Run
      t L No Ragdoll
      t V Invincible Vehicle
      t L Infinite Vehicle Boost
      t M Freeze Time of Day
      t M Always Clear Weather
      t M Explosive Bullets
      t A Infinite Parachutes
      t V Infinite Lung Capacity
      g L Set Game Speed
      c W Edit Cash
      c W Edit Maze Bank Balance`,
  },
  {
    id: "hogwarts_legacy",
    title: "Hogwarts Legacy",
    executable: "HogwartsLegacy.exe",
    cheats: `
      t V Infinite Health
      t V Invincible
      t M Infinite Ancient Magic
      t M No Spell Cooldowns
      t V Infinite Potions
      t A Infinite Combat Plants
      t M One-Hit Kills
      t M Undetected While Disillusioned
      t L Infinite Broom Boost
      t L No Fall Damage
      t M Instant Talent Unlock
      t M Free Gear Upgrades
      t W Free Vendor Purchases
      t M Instant Plant Growth
      t M Instant Potion Brewing
      t M Freeze Time of Day
      t M Unlimited Inventory Slots
      g L Set Game Speed
      g L Set Player Speed
      g L Set Broom Speed
      g L Set Mount Speed
      g L Set Jump Height
      g M Damage Multiplier
      g V Defense Multiplier
      g M Experience Multiplier
      g W Gold Drop Multiplier
      g M Spell Cooldown Rate
      g M Ancient Magic Gain Rate
      c W Edit Gold
      c M Edit Talent Points
      c M Edit Experience
      c W Edit Moonstone
      c A Edit Wiggenweld Potions
      c A Edit Mandrakes`,
  },
  {
    id: "lies_of_p",
    title: "Lies of P",
    executable: "LiesofP-Win64-Shipping.exe",
    cheats: `
      t V Infinite Health
      t V Infinite Stamina
      t V Infinite Pulse Cells
      t M One-Hit Kills
      t M No Ergo Lost on Death
      t M Infinite Legion Arm Energy
      t A Infinite Weapon Durability
      g L Set Game Speed
      g L Set Player Speed
      g M Damage Multiplier
      g V Defense Multiplier
      g W Ergo Gain Multiplier
      g V Stamina Regeneration Rate
      g M Fable Gain Rate
      g M Guard Regain Rate
      g L Set Dodge Distance
      c W Edit Ergo
      c M Edit Level
      c M Edit Vitality
      c M Edit Vigor
      c M Edit Capacity
      c M Edit Motivity
      c M Edit Technique
      c M Edit Advance
      c M Edit Quartz
      c W Edit Moonstones`,
  },
  {
    id: "manor_lords",
    title: "Manor Lords",
    executable: "ManorLords-Win64-Shipping.exe",
    cheats: `
      t M Instant Construction
      t W Free Construction
      t M Unlimited Development Points
      t W Infinite Treasury
      t W Infinite Regional Wealth
      t M Max Approval
      t M No Building Upkeep
      t M Instant Crop Growth
      t V Invincible Retinue
      t M Infinite Equipment Stock
      t M No Food Consumption
      t M Instant Family Arrival
      t L Fast Villager Movement
      g L Set Game Speed
      g M Production Multiplier
      g M Approval Gain Rate
      c W Edit Treasury
      c W Edit Regional Wealth
      c M Edit Development Points
      c M Edit Influence
      c W Edit Polearms`,
  },
  {
    id: "monster_hunter_world",
    title: "Monster Hunter World: Iceborne",
    executable: "MonsterHunterWorld.exe",
    cheats: `
      t V Infinite Health
      t V Infinite Stamina
      t V God Mode
      t A Infinite Ammo
      t A No Reload
      t A Infinite Coatings
      t A Infinite Items
      t A Infinite Sharpness
      t M One-Hit Kills
      t V Infinite Mantle Duration
      t M Infinite Slinger Ammo
      t M No Cart on Faint
      t M Freeze Quest Timer
      t M Max Spirit Gauge
      t M Max Demon Gauge
      t M Max Charge Blade Phials
      t M Infinite Kinsect Extracts
      t M Instant Wyvern's Fire
      t M Max Hunting Horn Notes
      t M Infinite Clutch Claw Time
      t M Craft Without Materials
      t W Free Provisions Purchases
      t M Instant Steamworks
      t M Unlock All Endemic Life
      t M Always Capture Monsters
      t M Monster Always on Map
      t L Infinite Mount Time
      t L No Fall Damage
      t L Super Jump
      t V No Status Ailments
      t V Immune to Blights
      t V No Knockback
      t M Unlimited Investigation Uses
      t M Max Scoutfly Level
      t V Invincible Palico
      t M Instant Palico Gadget Charge
      t M Guaranteed Rare Drops
      t M Max Guiding Lands Levels
      t M Instant Mantle Cooldown
      t W Free Smithy Upgrades
      t W Free Melding Pot
      t M Ignore Hunter Rank Requirements
      t M Unlock All Layered Armor
      g L Set Game Speed
      g L Set Player Speed
      g M Damage Multiplier
      g V Defense Multiplier
      g M Elemental Damage Multiplier
      g M Affinity Boost
      g M Monster Speed
      c W Edit Zenny
      c M Edit Research Points
      c W Edit Steamworks Fuel
      c M Edit Hunter Rank
      c M Edit Master Rank
      c W Edit Armor Spheres`,
  },
  {
    id: "rdr2",
    title: "Red Dead Redemption 2",
    executable: "RDR2.exe",
    cheats: `
      t V Infinite Health
      t V Infinite Stamina
      t V Infinite Dead Eye
      t A Infinite Ammo
      t A No Reload
      t L Infinite Horse Stamina
      t V Invincible Horse
      t M No Bounty
      t M Never Wanted
      t M Freeze Time of Day
      t M Max Honor
      g L Set Game Speed
      g L Set Horse Speed
      c W Edit Money`,
  },
  {
    id: "re4_remake",
    title: "Resident Evil 4",
    executable: "re4.exe",
    cheats: `
      t V Infinite Health
      t V Invincible
      t A Infinite Ammo
      t A No Reload
      t A Infinite Knife Durability
      t A Infinite Grenades
      t M One-Hit Kills
      t V Ashley Invincible
      t M Ashley Never Captured
      t W Free Weapon Upgrades
      t W Free Merchant Purchases
      t M Instant Crafting
      t M Unlimited Attache Case Space
      t L Fast Movement
      t M Freeze Enemies
      t V No Stagger
      t M Always Gold Charm Tokens
      t M Instant Weapon Tune-Ups
      t M Enemies Ignore You
      t V Infinite Herbs
      t L Moon Jump
      g L Set Game Speed
      g L Set Player Speed
      g M Damage Multiplier
      g V Defense Multiplier
      g W Pesetas Drop Multiplier
      g M Enemy Speed
      c W Edit Pesetas
      c W Edit Spinels
      c W Edit Gold Tokens
      c A Edit Handgun Ammo
      c A Edit Shotgun Shells
      c A Edit Rifle Ammo
      c W Edit Resources
      c V Edit First Aid Sprays`,
  },
  {
    id: "sekiro",
    title: "Sekiro: Shadows Die Twice",
    executable: "sekiro.exe",
    cheats: `
      t V Infinite Health
      t V Posture Never Breaks
      t A Infinite Spirit Emblems
      t V Infinite Healing Gourd
      t M One-Hit Kills
      t M Instant Enemy Posture Break
      t M No Death Penalty
      t M Unlimited Resurrections
      t M Enemies Ignore You
      t L No Fall Damage
      t L Infinite Grapple Range
      t W Free Prosthetic Upgrades
      t W Free Merchant Purchases
      t V Immune to Terror & Burn
      g L Set Game Speed
      g L Set Player Speed
      g M Damage Multiplier
      g V Defense Multiplier
      g M Experience Multiplier
      g W Sen Drop Multiplier
      g L Set Jump Height
      c W Edit Sen
      c M Edit Skill Points
      c M Edit Experience
      c A Edit Spirit Emblems`,
  },
  {
    id: "skyrim",
    title: "The Elder Scrolls V: Skyrim Special Edition",
    executable: "SkyrimSE.exe",
    cheats: `
      t M No Shout Cooldown
      t V Infinite HP
      t V Infinite Stamina
      t V Infinite Magicka
      t M Unlimited Carry Weight
      t A Infinite Arrows
      g L Set Player Speed
      g L Set Game Speed
      c W Edit Gold
      c M Edit Perk Points
      c M Edit Dragon Souls`,
  },
  {
    id: "space_marine_2",
    title: "Warhammer 40,000: Space Marine 2",
    executable: "Warhammer 40000 Space Marine 2 - Retail.exe",
    cheats: `
      t V Infinite Health
      t V Infinite Armor
      t A Infinite Ammo
      t A No Reload
      t A Infinite Grenades
      t M No Weapon Overheat
      g L Set Game Speed
      g M Damage Multiplier`,
  },
  {
    id: "spiderman_remastered",
    title: "Marvel's Spider",
    executable: "Spider-Man.exe",
    cheats: `
      t V Infinite Health
      t M Infinite Focus
      t A Infinite Gadget Ammo
      t M One-Hit Takedowns
      t V Invincible
      t L No Fall Damage
      t L Super Swing
      t M Instant Suit Power Recharge
      t M Enemies Ignore You
      t M Instant Skill Unlock
      t M Free Suit Crafting
      t W Free Gadget Upgrades
      t M Freeze Time of Day
      t V Always Perfect Dodge
      t M Unlimited Web Strikes
      t M Max Combo Meter
      t L Super Jump
      t M Instant Research Stations
      g L Set Game Speed
      g L Set Swing Speed
      g M Damage Multiplier
      g M Experience Multiplier
      c M Edit Skill Points
      c M Edit Experience
      c W Edit Backpack Tokens
      c W Edit Landmark Tokens
      c W Edit Crime Tokens
      c W Edit Base Tokens
      c W Edit Challenge Tokens
      c W Edit Research Tokens
      c M Edit Level`,
  },
  {
    id: "starfield",
    title: "Starfield",
    executable: "Starfield.exe",
    cheats: `
      t V Infinite Health
      t V Infinite O2
      t V No CO2 Buildup
      t A Infinite Ammo
      t A No Reload
      t V Infinite Med Packs
      t M Unlimited Carry Weight
      t L Infinite Boost Pack Fuel
      t L No Fall Damage
      t L Super Jump
      t V Invincible Ship
      t M Infinite Ship Power
      t L Unlimited Grav Jump Range
      t V Instant Ship Shield Recharge
      t M Always Win Persuasion
      t M Digipicks Always Succeed
      t M No Bounty
      t M Free Outpost Building
      t M Free Research
      t W Free Vendor Purchases
      t M Instant Skill Challenges
      t M No Power Cooldown
      t M One-Hit Kills
      t M Freeze Time of Day
      t M Infinite Ship Cargo Space
      t M No Contraband Scans
      t M Instant Crafting
      t V No Environmental Damage
      g L Set Game Speed
      g L Set Player Speed
      g M Damage Multiplier
      g M Experience Multiplier
      g L Set Jump Height
      c W Edit Credits
      c M Edit Skill Points
      c A Edit Digipicks
      c M Edit Level`,
  },
  {
    id: "witcher3",
    title: "The Witcher 3: Wild Hunt",
    executable: "witcher3.exe",
    cheats: `
      t V Infinite Health
      t V Infinite Stamina
      t M Infinite Adrenaline
      t A Infinite Bombs
      t A Infinite Crossbow Bolts
      t A Infinite Potions & Decoctions
      t A No Weapon Degradation
      t M One-Hit Kills
      t M No Toxicity
      t M Instant Sign Recharge
      t L Infinite Roach Stamina
      t L No Fall Damage
      t M Unlimited Carry Weight
      t W Free Merchant Purchases
      t W Free Crafting
      t M Unlimited Ability Slots
      t M Freeze Time of Day
      t M Always Win Gwent
      t V God Mode
      g L Set Game Speed
      c W Edit Crowns
      c M Edit Ability Points
      c M Edit Experience`,
  },
];

// Our own Palworld trainer: its switches patch code through a byte pattern; its gauges and its
// counter keep their own values. `hotkey` and `description` are written out in full.
const PALWORLD_CHEATS = [
  {
    name: "God Mode / Ignore Hits",
    description: "Prevents all incoming player damage and health decrease.",
    category: "V",
    hotkey: "Num 1",
    aob: "F3 0F 11 ?? ?? ?? 00 00 48 8B ?? 24",
    patch_enable: "90 90 90 90 90 90 90 90",
    patch_disable: "F3 0F 11 83 48 02 00 00",
  },
  {
    name: "Infinite Stamina",
    description: "Sprinting, climbing and gliding never drain the stamina bar.",
    category: "V",
    hotkey: "Num 2",
    aob: "F3 0F 11 8F ?? ?? 00 00 0F 28 ?? 48 83 C4",
    patch_enable: "90 90 90 90 90 90 90 90",
  },
  {
    name: "Invulnerable Party Pals",
    description: "Pals fighting at your side keep their health whatever hits them.",
    category: "V",
    hotkey: "Num 3",
    aob: "89 86 ?? ?? 00 00 48 8B 5C 24 ?? 48 83 C4 20",
    patch_enable: "90 90 90 90 90 90",
  },
  {
    name: "No Hunger",
    description: "The satiety meter stays full for you and every Pal at the base.",
    category: "M",
    hotkey: "Num 4",
    aob: "F3 0F 5C C1 F3 0F 11 83 ?? ?? 00 00",
    patch_enable: "90 90 90 90",
  },
  {
    name: "Infinite Ammo",
    description: "Guns, bows and spheres are never used up when fired or thrown.",
    category: "A",
    hotkey: "Num 5",
    aob: "FF 8B ?? ?? 00 00 48 8B CB E8",
    patch_enable: "90 90 90 90 90 90",
  },
  {
    name: "No Weight Limit",
    description: "Carry any load without being slowed down by the weight limit.",
    category: "L",
    hotkey: "Num 6",
    aob: "0F 2F 87 ?? ?? 00 00 76",
    patch_enable: "90 90 90 90 90 90 90 EB",
  },
  {
    name: "Instant Crafting",
    description: "Workbench and production orders finish the moment they start.",
    category: "M",
    hotkey: "Num 7",
    aob: "0F 2F C8 72 ?? F3 0F 11 4B",
    patch_enable: "0F 2F C8 90 90",
  },
  {
    name: "100% Pal Capture Rate",
    description: "Every thrown Pal Sphere catches its target on the first shake.",
    category: "A",
    hotkey: "Num 8",
    aob: "F3 0F 10 87 ?? ?? 00 00 F3 0F 59",
    patch_enable: "C7 87 20 01 00 00 00 00 80 3F",
  },
  {
    name: "Infinite Durability",
    description: "Weapons, armour and tools never wear down or break.",
    category: "A",
    hotkey: "Num 9",
    aob: "F3 0F 11 46 ?? 48 8B 4E ?? 48 85 C9",
    patch_enable: "90 90 90 90 90",
  },
  {
    name: "Instant Base Construction",
    description: "Placed structures complete at once without Pals working on them.",
    category: "M",
    hotkey: "Num 0",
    aob: "F3 0F 10 41 3C F3 0F 58 C1 F3 0F 11 41 3C",
    patch_enable: "C7 41 3C 00 00 C8 42 90 90 90 90 90 90 90",
  },
  {
    name: "Damage Multiplier Dial",
    description: "Scale outgoing damage from 1x to 10x.",
    category: "A",
    hotkey: "Num .",
    gauge: [2, 1, 10, 0.5],
  },
  {
    name: "Movement Speed Dial",
    description: "Run and swim faster, from half speed up to five times normal.",
    category: "L",
    hotkey: "Num +",
    gauge: [1, 0.5, 5, 0.25],
  },
  {
    name: "Pal Work Speed Dial",
    description: "Speed up how fast base Pals mine, craft, farm and build.",
    category: "M",
    hotkey: "Num /",
    gauge: [1, 1, 10, 1],
  },
  {
    name: "No Fall Damage",
    description: "Land from any height without losing health.",
    category: "L",
    hotkey: "Num *",
    aob: "76 ?? F3 0F 10 8E ?? ?? 00 00 E8",
    patch_enable: "EB",
  },
  {
    name: "Infinite Jumps",
    description: "Jump again in mid-air as often as you like.",
    category: "L",
    hotkey: "F5",
    aob: "88 87 ?? ?? 00 00 80 BF ?? ?? 00 00 00 75",
    patch_enable: "90 90 90 90 90 90",
  },
  {
    name: "Instant Egg Hatching",
    description: "Eggs in an incubator hatch as soon as they are placed.",
    category: "M",
    hotkey: "F6",
    aob: "F3 0F 5C 83 ?? ?? 00 00 0F 2F C1",
    patch_enable: "0F 57 C0 90 90 90 90 90",
  },
  {
    name: "Free Building Materials",
    description: "Build structures without spending wood, stone or ingots.",
    category: "M",
    hotkey: "F7",
    aob: "29 43 ?? 48 8B 43 ?? 48 85 C0",
    patch_enable: "90 90 90",
  },
  {
    name: "Freeze Time of Day",
    description: "Stop the day and night cycle at the current hour.",
    category: "M",
    hotkey: "F8",
    aob: "F2 0F 11 83 ?? ?? 00 00 48 8B 83",
    patch_enable: "90 90 90 90 90 90 90 90",
  },
  {
    name: "Gold / Currency Bank",
    description: "Set or inject coins directly into player wallet.",
    category: "W",
    hotkey: "Ctrl+Num 0",
    counter: 999999,
  },
  {
    name: "Max Pal Sanity",
    description: "Working Pals never lose sanity, however long their shift.",
    category: "M",
    hotkey: "Ctrl+Num 1",
    aob: "F3 0F 11 B3 ?? ?? 00 00 48 8B CB",
    patch_enable: "90 90 90 90 90 90 90 90",
  },
  {
    name: "Infinite Technology Points",
    description: "Unlocking a technology costs no points.",
    category: "M",
    hotkey: "Ctrl+Num 2",
    aob: "2B C1 89 83 ?? ?? 00 00",
    patch_enable: "90 90",
  },
  {
    name: "One-Hit Kills",
    description: "Any hit drops wild Pals, bosses and enemies at once.",
    category: "A",
    hotkey: "Ctrl+Num 3",
    aob: "F3 0F 5C C8 F3 0F 11 8B ?? ?? 00 00",
    patch_enable: "0F 57 C9 90",
  },
];

// The two hand-made examples: switches carry no value fields, counters their value alone.
const HAND_MADE = [
  {
    id: "ac_valhalla",
    title: "Assassin's Creed Valhalla",
    executable: "ACValhalla.exe",
    version: "1.7.0",
    author: "Raven Clan",
    cheats: [
      ["acv_god", "Drengr Invulnerability (God Mode)", "Eivor shrugs off every blade, arrow and fall.", "V", "t"],
      ["acv_arrows", "Bottomless Quiver", "Arrows are never used up, whatever the bow.", "A", "t"],
      ["acv_unseen", "Unseen Raider", "Guards and soldiers never raise the alarm.", "M", "t"],
      ["acv_silver", "Silver Hoard Counter", "Silver carried by Eivor.", "W", "c", 500000],
    ],
  },
  {
    id: "far_cry_6",
    title: "Far Cry 6",
    executable: "FarCry6.exe",
    version: "1.6.0",
    author: "Guerrilla",
    cheats: [
      ["fc6_god", "Guerrilla Invulnerability (God Mode)", "Dani takes no bullet or fire damage.", "V", "t"],
      ["fc6_ammo", "Infinite Ammo & Supremo Weapon", "Endless ammo and instant Supremo backpack recharge.", "A", "t"],
      ["fc6_pesos", "Yaran Pesos Counter", "Yaran pesos balance.", "W", "c", 2000000],
    ],
  },
];

function outsideTrainer({ id, title, executable, cheats }) {
  const lines = cheats
    .trim()
    .split("\n")
    .map((line) => line.trim());
  const items = lines.map((line, index) => {
    const match = /^([tgc]) ([MVWLA]) (.+)$/.exec(line);
    if (!match) throw new Error(`${id}: bad cheat line "${line}"`);
    const [, kind, category, name] = match;
    const hotkey = OUTSIDE_HOTKEYS[index];
    if (!hotkey) throw new Error(`${id}: no hotkey left for cheat ${index + 1}`);
    const values =
      kind === "g" ? [1, 0.25, 5, 0.25] : kind === "c" ? [999999, null, null, null] : [null, null, null, null];
    return {
      id: `${id}_${index + 1}`,
      name,
      description: `Vextor Verified: ${name}`,
      category: CATEGORY[category],
      cheat_type: KIND[kind],
      hotkey,
      is_enabled: false,
      value: values[0],
      min_value: values[1],
      max_value: values[2],
      step: values[3],
    };
  });
  return {
    id,
    title,
    executable,
    version: "Latest Game Build (Vextor)",
    author: "Vextor Trainer",
    cover_url: "",
    cheats_count: items.length,
    cheats: items,
  };
}

function palworldTrainer() {
  const cheats = PALWORLD_CHEATS.map((cheat, index) => {
    const item = {
      id: `palworld_${index + 1}`,
      name: cheat.name,
      description: cheat.description,
      category: CATEGORY[cheat.category],
      cheat_type: cheat.gauge ? "gauge" : cheat.counter !== undefined ? "nixiecounter" : "toggle",
      hotkey: cheat.hotkey,
      is_enabled: false,
    };
    if (cheat.gauge) {
      const [value, min, max, step] = cheat.gauge;
      Object.assign(item, { value, min_value: min, max_value: max, step });
    } else if (cheat.counter !== undefined) {
      item.value = cheat.counter;
    } else {
      item.aob = cheat.aob;
      item.patch_enable = cheat.patch_enable;
      if (cheat.patch_disable) item.patch_disable = cheat.patch_disable;
    }
    return item;
  });
  return {
    id: "palworld",
    title: "Palworld",
    executable: "Palworld-Win64-Shipping.exe",
    version: "v0.3.x - v0.4.x (Steam / GamePass)",
    author: "Pistonveil Engine",
    cover_url: "",
    cheats_count: 45,
    cheats,
  };
}

function handMadeTrainer({ id, title, executable, version, author, cheats }) {
  return {
    id,
    title,
    executable,
    version,
    author,
    cover_url: "",
    cheats: cheats.map(([cheatId, name, description, category, kind, value], index) => {
      const item = {
        id: cheatId,
        name,
        description,
        category: CATEGORY[category],
        cheat_type: KIND[kind],
        hotkey: `NUMPAD ${index + 1}`,
        is_enabled: false,
      };
      if (kind === "c") item.value = value;
      return item;
    }),
  };
}

const catalogue = [...OUTSIDE.map(outsideTrainer), palworldTrainer(), ...HAND_MADE.map(handMadeTrainer)].sort(
  (a, b) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0),
);

const json = `${JSON.stringify(catalogue, null, 2)}\n`;
const module = `// The trainers the front end carries with it: the first library, and the catalogue of last resort.
// Written by scripts/gen-catalogue.mjs, which holds the cheat lists; change them there and rerun it.
import type { TrainerManifest } from "../types/records";

export const BuiltInCatalogue: TrainerManifest[] = ${json.trimEnd()};
`;

const scriptDir = dirname(fileURLToPath(import.meta.url));
const here = (path) => resolve(scriptDir, path);
writeFileSync(here("../src/data/builtInCatalogue.ts"), module);
writeFileSync(here("../../tests/fixtures/catalogue/built_in_catalogue.json"), json);
