// The eight lists of the NKS taxonomy and their lookups.

#include "presets/AM_NksTaxonomy.h"

#include <algorithm>
#include <array>

namespace {

// Answers whether a mode or a pair of type and sub type is an allowed name, using constant tables.
// A version index and a kind select one table in nksModeList or nksTypeList, which return a span
// over it; isNksMode and matchNksTypeName fetch that span and walk it until an entry is equal.
// Nothing changes at run time, so the calls need no order and no locking. A version index without
// tables gives an empty span and therefore false from both lookups. Seven arrays serve the eight
// combinations, because both versions share the effect modes.
constexpr std::array<std::string_view, 19> kInstrumentModes10{
    "Additive", "Arpeggiated", "Chord", "Dry", "FM", "Glide/Pitch Mod", "Granular", "Long Release",
    "Long/Evolving", "Monophonic", "Percussive", "Physical Model", "Processed", "Sample-based",
    "Sequence/Loop", "Slow Attack", "Surround", "Synthetic", "Tempo-synced",
};

// Each row is one complete allowed pair: {"Bass", ""} is the main type alone and {"Bass", "Sub
// Bass"} a sub type below it. Every main type needs its row with the empty text, since
// matchNksTypeName compares both parts and would otherwise refuse a preset that names just "Bass".
// The length belongs to the array's type: a row added without raising 182 does not compile, while
// a length set too high does compile and leaves empty rows at the end, so that an empty type with
// an empty sub type would match.
constexpr std::array<NksTypeName, 182> kInstrumentTypes10{{
    {"Bass", ""}, {"Bass", "Analog Bass"}, {"Bass", "Bass Line"}, {"Bass", "Digital Bass"},
    {"Bass", "Distorted Bass"}, {"Bass", "Fingered Bass"}, {"Bass", "Fretless Bass"}, {"Bass", "Picked Bass"},
    {"Bass", "Slapped Bass"}, {"Bass", "Sub Bass"}, {"Bass", "Upright Bass"},
    {"Bowed Strings", ""}, {"Bowed Strings", "Cello"}, {"Bowed Strings", "Double Bass"},
    {"Bowed Strings", "String Ensemble"}, {"Bowed Strings", "Synth Strings"}, {"Bowed Strings", "Viola"},
    {"Bowed Strings", "Violin"},
    {"Brass", ""}, {"Brass", "Brass Ensemble"}, {"Brass", "French Horn"}, {"Brass", "Synthetic Brass"},
    {"Brass", "Trombone"}, {"Brass", "Trumpet"}, {"Brass", "Tuba"},
    {"Drums", ""}, {"Drums", "Acoustic Drum Kit"}, {"Drums", "Analog Drum Kit"}, {"Drums", "Closed Hihat"},
    {"Drums", "Cymbal"}, {"Drums", "Digital Drum Kit"}, {"Drums", "Drum Pattern"}, {"Drums", "Kick Drum"},
    {"Drums", "Open Hihat"}, {"Drums", "Ride"}, {"Drums", "Sliced Drum Loop"}, {"Drums", "Snare Drum"},
    {"Drums", "Tom"}, {"Drums", "Urban Drum Kit"}, {"Drums", "Vinyl Drum Kit"},
    {"Flute", ""}, {"Flute", "Airy Flute"}, {"Flute", "Concert Flute"}, {"Flute", "Didgeridoo"},
    {"Flute", "Pan Pipe"}, {"Flute", "Synthetic Flute"}, {"Flute", "Whistle"},
    {"Guitar", ""}, {"Guitar", "Classical Guitar"}, {"Guitar", "Clean E-Guitar"},
    {"Guitar", "Digital Guitar"}, {"Guitar", "Distorted E-Guitar"}, {"Guitar", "Jazz Guitar"},
    {"Mallet Instruments", ""}, {"Mallet Instruments", "Bell"}, {"Mallet Instruments", "Celesta"},
    {"Mallet Instruments", "Chime"}, {"Mallet Instruments", "Glockenspiel"}, {"Mallet Instruments", "Gong"},
    {"Mallet Instruments", "Marimba"}, {"Mallet Instruments", "Other Mallet"},
    {"Mallet Instruments", "Vibraphone"}, {"Mallet Instruments", "Xylophone"},
    {"Multitrack", ""}, {"Multitrack", "Ambient/Electronica"}, {"Multitrack", "Avantgarde"},
    {"Multitrack", "Dance/Trance"}, {"Multitrack", "Drum&Bass/Breaks"}, {"Multitrack", "Ethnic/World"},
    {"Multitrack", "Film Music"}, {"Multitrack", "Folk/Country"}, {"Multitrack", "Funk/Soul"},
    {"Multitrack", "HipHop/Downbeat"}, {"Multitrack", "House"}, {"Multitrack", "Industrial"},
    {"Multitrack", "Jazz"}, {"Multitrack", "Latin/Afro-Cuban"}, {"Multitrack", "Orchestral/Classical"},
    {"Multitrack", "Pop"}, {"Multitrack", "Reggae/Dub"}, {"Multitrack", "Rock"},
    {"Multitrack", "Techno/Electro"},
    {"Organ", ""}, {"Organ", "Accordion"}, {"Organ", "Digital Organ"}, {"Organ", "Electric Organ"},
    {"Organ", "Other Organ"}, {"Organ", "Pipe Organ"}, {"Organ", "Reed Organ"},
    {"Percussion", ""}, {"Percussion", "Acoustic Perc Kit"}, {"Percussion", "Bong"}, {"Percussion", "Clap"},
    {"Percussion", "Conga"}, {"Percussion", "Cowbell"}, {"Percussion", "Other Percussion"},
    {"Percussion", "Percussion Loop"}, {"Percussion", "Shaker"}, {"Percussion", "Small Metal"},
    {"Percussion", "Synthetic Perc Kit"}, {"Percussion", "Timpani"}, {"Percussion", "Wooden"},
    {"Piano/Keys", ""}, {"Piano/Keys", "Clavinet"}, {"Piano/Keys", "Digital Piano"},
    {"Piano/Keys", "Electric Piano"}, {"Piano/Keys", "Grand Piano"}, {"Piano/Keys", "Harpsichord"},
    {"Piano/Keys", "Other Piano/Keys"}, {"Piano/Keys", "Upright Piano"},
    {"Plucked Strings", ""}, {"Plucked Strings", "Banjo"}, {"Plucked Strings", "Harp"},
    {"Plucked Strings", "koto"}, {"Plucked Strings", "Mandolin"},
    {"Plucked Strings", "Other Plucked Strings"}, {"Plucked Strings", "Sitar"},
    {"Reed Instruments", ""}, {"Reed Instruments", "Bag Pipe"}, {"Reed Instruments", "Bassoon"},
    {"Reed Instruments", "Clarinet"}, {"Reed Instruments", "Harmonica"}, {"Reed Instruments", "Melodica"},
    {"Reed Instruments", "Oboe"}, {"Reed Instruments", "Saxophone"}, {"Reed Instruments", "Synthetic Reed"},
    {"Reed Instruments", "WindEnsemble"},
    {"Sound Effects", ""}, {"Sound Effects", "Big & Bad"}, {"Sound Effects", "Machines"},
    {"Sound Effects", "Metal"}, {"Sound Effects", "Nature"}, {"Sound Effects", "Noise"},
    {"Sound Effects", "Orchestra"}, {"Sound Effects", "Other FX"}, {"Sound Effects", "Shots"},
    {"Sound Effects", "Vinyl"}, {"Sound Effects", "Water"},
    {"Soundscapes", ""}, {"Soundscapes", "Ambivalent"}, {"Soundscapes", "Destructive"},
    {"Soundscapes", "Gloomy"}, {"Soundscapes", "Heavenly"}, {"Soundscapes", "Hypnotizing"},
    {"Soundscapes", "Insanity"}, {"Soundscapes", "Peaceful"}, {"Soundscapes", "Wind & Noise"},
    {"Synth Lead", ""}, {"Synth Lead", "Classic Mono Lead"}, {"Synth Lead", "Classic Poly Lead"},
    {"Synth Lead", "Dirty Lead"}, {"Synth Lead", "Huge Lead"}, {"Synth Lead", "Other Lead"},
    {"Synth Lead", "Soft Lead"}, {"Synth Lead", "Sync Lead"}, {"Synth Lead", "Vox Lead"},
    {"Synth Misc", ""}, {"Synth Misc", "Classic Synth"}, {"Synth Misc", "FX Synth"},
    {"Synth Misc", "Melodic Sequences"}, {"Synth Misc", "Other Sequences"}, {"Synth Misc", "Sweeps & Swells"},
    {"Synth Misc", "Stabs & Hits"}, {"Synth Misc", "Percussive Synth"},
    {"Synth Pad", ""}, {"Synth Pad", "Airy Pad"}, {"Synth Pad", "Basic Pad"}, {"Synth Pad", "Bright Pad"},
    {"Synth Pad", "Chime Pad"}, {"Synth Pad", "Chord Pad"}, {"Synth Pad", "Deep Pad"},
    {"Synth Pad", "Dirty Pad"}, {"Synth Pad", "Evolving Pad"}, {"Synth Pad", "Layered Pad"},
    {"Synth Pad", "Other Pad"},
    {"Vocal", ""}, {"Vocal", "Female Choir"}, {"Vocal", "Male Choir"}, {"Vocal", "Mixed Choir"},
    {"Vocal", "Solo Voice"}, {"Vocal", "Synth Choir"}, {"Vocal", "Vocoded"},
}};

// The effect modes, the same in both versions.
constexpr std::array<std::string_view, 13> kEffectModes{
    "Bass", "Drums", "Guitar", "Keys", "Mastering", "Mixbus", "Piano", "Pads", "Plucks", "Special FX",
    "Strings", "Synth", "Vocal",
};

// A sub type counts only together with its main type, and several texts occur more than once:
// "Multiband" stands below "Distortion" and "Dynamics", "Tape" below "Character" and "Delay",
// "Doubler" below "Modulation" and "Pitch". A lookup by sub type alone would therefore be
// ambiguous. "Surround" has just the row with the empty sub type, so it is accepted alone and
// refused with any sub type. The double braces are needed because std::array wraps a plain array
// and the rows are braced themselves.
constexpr std::array<NksTypeName, 130> kEffectTypes10{{
    {"Amps & Cabinets", ""}, {"Amps & Cabinets", "Bass"}, {"Amps & Cabinets", "Clean"},
    {"Amps & Cabinets", "Crunch"}, {"Amps & Cabinets", "High Gain"}, {"Amps & Cabinets", "Multi FX"},
    {"Audio Repair", ""}, {"Audio Repair", "Clicks & Pops"}, {"Audio Repair", "Noise Reduction"},
    {"Audio Repair", "Post-Production"}, {"Audio Repair", "Removal"}, {"Audio Repair", "Restoration"},
    {"Character", ""}, {"Character", "Enhancer"}, {"Character", "Exciter"}, {"Character", "Sub-Bass"},
    {"Character", "Tape"}, {"Character", "Vinyl"},
    {"Delay", ""}, {"Delay", "Analog"}, {"Delay", "Creative"}, {"Delay", "Digital"}, {"Delay", "Modulated"},
    {"Delay", "Multi-Tap"}, {"Delay", "Tape"},
    {"Distortion", ""}, {"Distortion", "Bitcrusher"}, {"Distortion", "Distortion"},
    {"Distortion", "Feedback"}, {"Distortion", "Fuzz"}, {"Distortion", "Multiband"},
    {"Distortion", "Overdrive"}, {"Distortion", "Tube"}, {"Distortion", "Saturation"},
    {"Distortion", "Speaker"}, {"Distortion", "Waveshaper"},
    {"Dynamics", ""}, {"Dynamics", "Compressor"}, {"Dynamics", "De-Esser"}, {"Dynamics", "Expander"},
    {"Dynamics", "Gate"}, {"Dynamics", "Levelling"}, {"Dynamics", "Limiter"}, {"Dynamics", "Multiband"},
    {"Dynamics", "Transient Shaper"},
    {"EQ", ""}, {"EQ", "Classic"}, {"EQ", "Dynamic"}, {"EQ", "Graphic"}, {"EQ", "Linear Phase"},
    {"EQ", "Modern"}, {"EQ", "Tilt"},
    {"Filter", ""}, {"Filter", "Modulated"}, {"Filter", "Bandpass"}, {"Filter", "Comb"},
    {"Filter", "Envelope"}, {"Filter", "Filterbank"}, {"Filter", "Formant"}, {"Filter", "High-Pass"},
    {"Filter", "Low-Pass"}, {"Filter", "Multimode"}, {"Filter", "Notch"}, {"Filter", "Wah-Wah"},
    {"Mix Chain", ""}, {"Mix Chain", "Channel Strip"}, {"Mix Chain", "Mastering"}, {"Mix Chain", "Mixing"},
    {"Modulation", ""}, {"Modulation", "AM"}, {"Modulation", "Chorus"}, {"Modulation", "Doubler"},
    {"Modulation", "Flanger"}, {"Modulation", "FM"}, {"Modulation", "Frequency Shift"},
    {"Modulation", "Panner"}, {"Modulation", "Phaser"}, {"Modulation", "Ring Mod"}, {"Modulation", "Rotator"},
    {"Modulation", "Tremolo"},
    {"Multi FX", ""}, {"Multi FX", "Clean"}, {"Multi FX", "Colored"}, {"Multi FX", "Complex"},
    {"Multi FX", "Creative"}, {"Multi FX", "Dissonant"}, {"Multi FX", "Distorted"}, {"Multi FX", "Evolving"},
    {"Multi FX", "Mash-Up"}, {"Multi FX", "Mixing"}, {"Multi FX", "Modulated"}, {"Multi FX", "Pitched"},
    {"Multi FX", "Plucks"}, {"Multi FX", "Re-Sample"}, {"Multi FX", "Rhythmic"}, {"Multi FX", "Spacious"},
    {"Multi FX", "Special FX"},
    {"Pitch", ""}, {"Pitch", "Doubler"}, {"Pitch", "Granular"}, {"Pitch", "Harmonizer"},
    {"Pitch", "Micro Shift"}, {"Pitch", "Pitch Correction"}, {"Pitch", "Pitch Shift"}, {"Pitch", "Resonator"},
    {"Pitch", "Vocoder"},
    {"Reverb", ""}, {"Reverb", "Ambience"}, {"Reverb", "Chamber"}, {"Reverb", "Creative"},
    {"Reverb", "Gated"}, {"Reverb", "Hall"}, {"Reverb", "Plates"}, {"Reverb", "Post-Production"},
    {"Reverb", "Room"}, {"Reverb", "Spring"}, {"Reverb", "Studio"},
    {"Specialized", ""}, {"Specialized", "Resample"}, {"Specialized", "Spectral"},
    {"Specialized", "Timestretch"},
    {"Surround", ""},
    {"Utilities", ""}, {"Utilities", "Analysis & Metering"}, {"Utilities", "Gain"}, {"Utilities", "Imaging"},
    {"Utilities", "Modulator"}, {"Utilities", "Phase Correction"}, {"Utilities", "Signal Generator"},
    {"Utilities", "Tuner"},
}};

// This list does not simply extend the 19 older modes. Sixteen of them return, but
// "Long/Evolving", "Sequence/Loop" and "Slow Attack" do not, so a mode accepted for version index
// 0 must be checked again for index 1. "Evolving" is a mode of its own here and unknown to the
// older list. The entries are not strictly sorted ("Airy" stands before "Additive"), which rules
// out a binary search; isNksMode compares them one after the other.
constexpr std::array<std::string_view, 44> kInstrumentModes15{
    "Acoustic", "Airy", "Additive", "Analog", "Arpeggiated", "Bright", "Chord", "Clean", "Dark", "Deep",
    "Digital", "Dirty", "Distorted", "Dry", "Electric", "Evolving", "Filtered", "FM", "Glide/Pitch Mod",
    "Granular", "Huge", "Human", "Layered", "Lead", "Lick", "Lo-Fi", "Long Release", "Melodic", "Metallic",
    "Monophonic", "Percussive", "Physical Model", "Processed", "Riser", "Sample-based", "Stabs & Hits", "Sub",
    "Surround", "Synthetic", "Tempo-synced", "Top", "Vinyl", "Vocoded", "Wet",
};

// Many names differ from the older table only in spelling, and the lookup compares exact
// characters: "Piano/Keys" is now "Piano / Keys", "Kick Drum" is "Kick", "koto" is "Koto". Others
// moved: "Celesta" went from "Mallet Instruments" to "Piano / Keys", and "Clap" from "Percussion"
// to "Drums". A pair stored for version index 0 can therefore fail for index 1 although the sound
// still has a place. "Synth" stands below seven main types, among them "Bass", "Brass" and
// "Organ", so it means nothing without its main type.
constexpr std::array<NksTypeName, 222> kInstrumentTypes15{{
    {"Bass", ""}, {"Bass", "Line"}, {"Bass", "Fingered"}, {"Bass", "Fretless"}, {"Bass", "Picked"},
    {"Bass", "Slapped"}, {"Bass", "Synth"}, {"Bass", "Upright"},
    {"Bowed Strings", ""}, {"Bowed Strings", "Cello"}, {"Bowed Strings", "Double Bass"},
    {"Bowed Strings", "Ensemble"}, {"Bowed Strings", "Synth"}, {"Bowed Strings", "Viola"},
    {"Bowed Strings", "Violin"},
    {"Brass", ""}, {"Brass", "Ensemble"}, {"Brass", "Flugelhorn"}, {"Brass", "French Horn"},
    {"Brass", "Synth"}, {"Brass", "Trombone"}, {"Brass", "Trumpet"}, {"Brass", "Tuba"},
    {"Drums", ""}, {"Drums", "Acoustic Kit"}, {"Drums", "Analog Kit"}, {"Drums", "Digital Kit"},
    {"Drums", "Hip Hop / Trap Kit"}, {"Drums", "Vinyl Kit"}, {"Drums", "Clap"}, {"Drums", "Cymbal"},
    {"Drums", "Hi-Hat"}, {"Drums", "Hi-Hat Pedal"}, {"Drums", "Hi-Hat Closed"}, {"Drums", "Hi-Hat Open"},
    {"Drums", "Ride Cymbal"}, {"Drums", "Ride Bell"}, {"Drums", "Splash Cymbal"}, {"Drums", "China Cymbal"},
    {"Drums", "Clash Cymbal"}, {"Drums", "Crash Cymbal"}, {"Drums", "Finger Cymbal"},
    {"Drums", "Sizzle Cymbal"}, {"Drums", "Drum Pattern"}, {"Drums", "Kick"}, {"Drums", "Sliced Drum Loop"},
    {"Drums", "Snare"}, {"Drums", "Snare Roll"}, {"Drums", "Snare Brush"}, {"Drums", "Snare Rimshot"},
    {"Drums", "Snare Side Stick"}, {"Drums", "Tom"}, {"Drums", "Shaker"},
    {"Flute", ""}, {"Flute", "Concert"}, {"Flute", "Didgeridoo"}, {"Flute", "Ocarina"}, {"Flute", "Pan Pipe"},
    {"Flute", "Piccolo"}, {"Flute", "Recorder"}, {"Flute", "Shakuhachi"}, {"Flute", "Synth"},
    {"Flute", "Whistle"},
    {"Guitar", ""}, {"Guitar", "Acoustic"}, {"Guitar", "Classical"}, {"Guitar", "Electric"},
    {"Guitar", "Dobro"}, {"Guitar", "Jazz"}, {"Guitar", "Lap"}, {"Guitar", "Lute"}, {"Guitar", "Pedal Steel"},
    {"Guitar", "Slide"},
    {"Mallet Instruments", ""}, {"Mallet Instruments", "Bell"}, {"Mallet Instruments", "Chime"},
    {"Mallet Instruments", "Glockenspiel"}, {"Mallet Instruments", "Gong"}, {"Mallet Instruments", "Marimba"},
    {"Mallet Instruments", "Other"}, {"Mallet Instruments", "Vibraphone"},
    {"Mallet Instruments", "Xylophone"},
    {"Multitrack", ""}, {"Multitrack", "Ambient / Electronica"}, {"Multitrack", "Avantgarde"},
    {"Multitrack", "Dance / Trance"}, {"Multitrack", "Drum & Bass / Breaks"},
    {"Multitrack", "Ethnic / World"}, {"Multitrack", "Film Music"}, {"Multitrack", "Folk / Country"},
    {"Multitrack", "Funk / Soul"}, {"Multitrack", "HipHop / Downbeat"}, {"Multitrack", "House"},
    {"Multitrack", "Industrial"}, {"Multitrack", "Jazz"}, {"Multitrack", "Latin / Afro-Cuban"},
    {"Multitrack", "Orchestral / Classical"}, {"Multitrack", "Pop"}, {"Multitrack", "Reggae / Dub"},
    {"Multitrack", "Rock"}, {"Multitrack", "Techno / Electro"},
    {"Organ", ""}, {"Organ", "Accordion"}, {"Organ", "Electric"}, {"Organ", "Other"}, {"Organ", "Pipe"},
    {"Organ", "Reed"}, {"Organ", "Synth"},
    {"Percussion", ""}, {"Percussion", "Acoustic Perc Kit"}, {"Percussion", "Agogo"}, {"Percussion", "Bell"},
    {"Percussion", "Block"}, {"Percussion", "Bongo"}, {"Percussion", "Cajon"}, {"Percussion", "Castanets"},
    {"Percussion", "Clave"}, {"Percussion", "Click"}, {"Percussion", "Conga"}, {"Percussion", "Cowbell"},
    {"Percussion", "Darabuka"}, {"Percussion", "Djembe"}, {"Percussion", "Gong"}, {"Percussion", "Guiro"},
    {"Percussion", "Hand Drum"}, {"Percussion", "Metal Drum"}, {"Percussion", "Other"},
    {"Percussion", "Shaker"}, {"Percussion", "Small Metal"}, {"Percussion", "Snap"},
    {"Percussion", "Steel Drum"}, {"Percussion", "Synth Perc Kit"}, {"Percussion", "Tabla"},
    {"Percussion", "Taiko"}, {"Percussion", "Talking Drum"}, {"Percussion", "Tambourine"},
    {"Percussion", "Timpani"}, {"Percussion", "Triangle"}, {"Percussion", "Udu"}, {"Percussion", "Wood"},
    {"Piano / Keys", ""}, {"Piano / Keys", "Clavinet"}, {"Piano / Keys", "Celesta"},
    {"Piano / Keys", "Toy Piano"}, {"Piano / Keys", "Digital Piano"}, {"Piano / Keys", "Electric Piano"},
    {"Piano / Keys", "Grand Piano"}, {"Piano / Keys", "Harpsichord"}, {"Piano / Keys", "Other Piano / Keys"},
    {"Piano / Keys", "Upright Piano"},
    {"Plucked Strings", ""}, {"Plucked Strings", "Banjo"}, {"Plucked Strings", "Harp"},
    {"Plucked Strings", "Koto"}, {"Plucked Strings", "Mandolin"}, {"Plucked Strings", "Other"},
    {"Plucked Strings", "Oud"}, {"Plucked Strings", "Sitar"}, {"Plucked Strings", "Ukulele"},
    {"Reed Instruments", ""}, {"Reed Instruments", "Bagpipes"}, {"Reed Instruments", "Bassoon"},
    {"Reed Instruments", "Clarinet"}, {"Reed Instruments", "Harmonica"}, {"Reed Instruments", "Melodica"},
    {"Reed Instruments", "Oboe"}, {"Reed Instruments", "Saxophone"}, {"Reed Instruments", "Synth"},
    {"Reed Instruments", "Wind Ensemble"},
    {"Sound Effects", ""}, {"Sound Effects", "Big & Bad"}, {"Sound Effects", "Distortion"},
    {"Sound Effects", "Field Recording"}, {"Sound Effects", "Foley"}, {"Sound Effects", "Machines"},
    {"Sound Effects", "Metal"}, {"Sound Effects", "Nature"}, {"Sound Effects", "Noise"},
    {"Sound Effects", "Orchestra"}, {"Sound Effects", "Other FX"}, {"Sound Effects", "Shots"},
    {"Sound Effects", "Synth"}, {"Sound Effects", "Vinyl"}, {"Sound Effects", "Water"},
    {"Soundscapes", ""}, {"Soundscapes", "Ambivalent"}, {"Soundscapes", "Destructive"},
    {"Soundscapes", "Gloomy"}, {"Soundscapes", "Heavenly"}, {"Soundscapes", "Hypnotizing"},
    {"Soundscapes", "Insanity"}, {"Soundscapes", "Peaceful"}, {"Soundscapes", "Wind & Noise"},
    {"Synth Lead", ""}, {"Synth Lead", "Classic Mono"}, {"Synth Lead", "Classic Poly"},
    {"Synth Lead", "Other"}, {"Synth Lead", "Soft"}, {"Synth Lead", "Sync"}, {"Synth Lead", "Vox"},
    {"Synth Misc", ""}, {"Synth Misc", "Classic"}, {"Synth Misc", "FX"}, {"Synth Misc", "Melodic Sequences"},
    {"Synth Misc", "Other Sequences"}, {"Synth Misc", "Percussive"}, {"Synth Misc", "Sweeps & Swells"},
    {"Synth Pad", ""}, {"Synth Pad", "Basic"}, {"Synth Pad", "Chime"}, {"Synth Pad", "Other"},
    {"Vocal", ""}, {"Vocal", "Computer"}, {"Vocal", "Creature"}, {"Vocal", "Female Choir"},
    {"Vocal", "Female Solo"}, {"Vocal", "Male Choir"}, {"Vocal", "Male Solo"}, {"Vocal", "Mixed Choir"},
    {"Vocal", "Phoneme"}, {"Vocal", "Solo Voice"}, {"Vocal", "Synth Choir"},
}};

// Differs from the older effect table in two places: the reverb sub type is "Plate" instead of
// "Plates", and "Utilities" has no "Tuner", which explains 129 rows against 130. That is enough to
// need a table of its own, because {"Reverb", "Plates"} must be accepted for version index 0 and
// refused for index 1. A change meant for both versions has to be made in both tables.
constexpr std::array<NksTypeName, 129> kEffectTypes15{{
    {"Amps & Cabinets", ""}, {"Amps & Cabinets", "Bass"}, {"Amps & Cabinets", "Clean"},
    {"Amps & Cabinets", "Crunch"}, {"Amps & Cabinets", "High Gain"}, {"Amps & Cabinets", "Multi FX"},
    {"Audio Repair", ""}, {"Audio Repair", "Clicks & Pops"}, {"Audio Repair", "Noise Reduction"},
    {"Audio Repair", "Post-Production"}, {"Audio Repair", "Removal"}, {"Audio Repair", "Restoration"},
    {"Character", ""}, {"Character", "Enhancer"}, {"Character", "Exciter"}, {"Character", "Sub-Bass"},
    {"Character", "Tape"}, {"Character", "Vinyl"},
    {"Delay", ""}, {"Delay", "Analog"}, {"Delay", "Creative"}, {"Delay", "Digital"}, {"Delay", "Modulated"},
    {"Delay", "Multi-Tap"}, {"Delay", "Tape"},
    {"Distortion", ""}, {"Distortion", "Bitcrusher"}, {"Distortion", "Distortion"},
    {"Distortion", "Feedback"}, {"Distortion", "Fuzz"}, {"Distortion", "Multiband"},
    {"Distortion", "Overdrive"}, {"Distortion", "Tube"}, {"Distortion", "Saturation"},
    {"Distortion", "Speaker"}, {"Distortion", "Waveshaper"},
    {"Dynamics", ""}, {"Dynamics", "Compressor"}, {"Dynamics", "De-Esser"}, {"Dynamics", "Expander"},
    {"Dynamics", "Gate"}, {"Dynamics", "Levelling"}, {"Dynamics", "Limiter"}, {"Dynamics", "Multiband"},
    {"Dynamics", "Transient Shaper"},
    {"EQ", ""}, {"EQ", "Classic"}, {"EQ", "Dynamic"}, {"EQ", "Graphic"}, {"EQ", "Linear Phase"},
    {"EQ", "Modern"}, {"EQ", "Tilt"},
    {"Filter", ""}, {"Filter", "Modulated"}, {"Filter", "Bandpass"}, {"Filter", "Comb"},
    {"Filter", "Envelope"}, {"Filter", "Filterbank"}, {"Filter", "Formant"}, {"Filter", "High-Pass"},
    {"Filter", "Low-Pass"}, {"Filter", "Multimode"}, {"Filter", "Notch"}, {"Filter", "Wah-Wah"},
    {"Mix Chain", ""}, {"Mix Chain", "Channel Strip"}, {"Mix Chain", "Mastering"}, {"Mix Chain", "Mixing"},
    {"Modulation", ""}, {"Modulation", "AM"}, {"Modulation", "Chorus"}, {"Modulation", "Doubler"},
    {"Modulation", "Flanger"}, {"Modulation", "FM"}, {"Modulation", "Frequency Shift"},
    {"Modulation", "Panner"}, {"Modulation", "Phaser"}, {"Modulation", "Ring Mod"}, {"Modulation", "Rotator"},
    {"Modulation", "Tremolo"},
    {"Multi FX", ""}, {"Multi FX", "Clean"}, {"Multi FX", "Colored"}, {"Multi FX", "Complex"},
    {"Multi FX", "Creative"}, {"Multi FX", "Dissonant"}, {"Multi FX", "Distorted"}, {"Multi FX", "Evolving"},
    {"Multi FX", "Mash-Up"}, {"Multi FX", "Mixing"}, {"Multi FX", "Modulated"}, {"Multi FX", "Pitched"},
    {"Multi FX", "Plucks"}, {"Multi FX", "Re-Sample"}, {"Multi FX", "Rhythmic"}, {"Multi FX", "Spacious"},
    {"Multi FX", "Special FX"},
    {"Pitch", ""}, {"Pitch", "Doubler"}, {"Pitch", "Granular"}, {"Pitch", "Harmonizer"},
    {"Pitch", "Micro Shift"}, {"Pitch", "Pitch Correction"}, {"Pitch", "Pitch Shift"}, {"Pitch", "Resonator"},
    {"Pitch", "Vocoder"},
    {"Reverb", ""}, {"Reverb", "Ambience"}, {"Reverb", "Chamber"}, {"Reverb", "Creative"},
    {"Reverb", "Gated"}, {"Reverb", "Hall"}, {"Reverb", "Plate"}, {"Reverb", "Post-Production"},
    {"Reverb", "Room"}, {"Reverb", "Spring"}, {"Reverb", "Studio"},
    {"Specialized", ""}, {"Specialized", "Resample"}, {"Specialized", "Spectral"},
    {"Specialized", "Timestretch"},
    {"Surround", ""},
    {"Utilities", ""}, {"Utilities", "Analysis & Metering"}, {"Utilities", "Gain"}, {"Utilities", "Imaging"},
    {"Utilities", "Modulator"}, {"Utilities", "Phase Correction"}, {"Utilities", "Signal Generator"},
}};
} // namespace

// Returns a view, not a copy: the span points into a constant array that lives as long as the
// program, so callers may keep it and have nothing to release. The order is the table's order. No
// failure is reported; an unknown version index shows only as an empty span.
std::span<const std::string_view> nksModeList(std::int32_t versionIndex, std::int32_t kind) noexcept
{
    // Kind 0 alone means instruments. Every other value, negative ones included, is treated as
    // effects without an error: kind 0 with version index 0 gives 19 modes, kind 1 or kind 7 with
    // the same index gives the 13 effect modes.
    const bool instrument = kind == 0;
    // The index is a position and not a version number: 0 selects the tables ending in 10 and 1
    // those ending in 15. Passing 10 or 15 itself lands in the default branch.
    switch (versionIndex) {
    // The arrays have different lengths and so are different types, which a conditional expression
    // cannot join. Converting one side to a span gives both a common type, and the effect array
    // then converts by itself.
    case 0: return instrument ? std::span<const std::string_view>(kInstrumentModes10) : kEffectModes;
    // The effect side names the same array as the case above, so for effects the index decides
    // only whether there is a list at all.
    case 1: return instrument ? std::span<const std::string_view>(kInstrumentModes15) : kEffectModes;
    // An empty span has size 0 and equal begin and end, so the searches below finish at once
    // without a check of their own.
    default: return {};
    }
}

// The counterpart of nksModeList for pairs of type and sub type, with the same arguments in the
// same order and the same lifetime of the result. Callers that show the list get the main types as
// the rows whose sub type is empty; each of them stands directly before its sub types.
std::span<const NksTypeName> nksTypeList(std::int32_t versionIndex, std::int32_t kind) noexcept
{
    // Must follow the same rule as in nksModeList. If the two differed, one preset could have its
    // modes checked as an instrument and its types as an effect.
    const bool instrument = kind == 0;
    switch (versionIndex) {
    // Gives 182 rows for instruments and 130 for effects. Unlike the modes, the effect types do
    // depend on the version index.
    case 0: return instrument ? std::span<const NksTypeName>(kInstrumentTypes10) : kEffectTypes10;
    // Gives 222 rows for instruments and 129 for effects.
    case 1: return instrument ? std::span<const NksTypeName>(kInstrumentTypes15) : kEffectTypes15;
    // With an empty list here matchNksTypeName refuses every pair, even a main type that both
    // versions contain.
    default: return {};
    }
}

// True when the pair is a row of the selected table. Both texts must be equal in full, with case,
// blanks and punctuation: {"Bass", "Sub Bass"} matches for kind 0 and version index 0, but not for
// index 1, whose "Bass" rows have no such sub type. An empty sub type asks for the main type
// alone, while an empty type matches nothing, as every row names one.
bool matchNksTypeName(std::string_view type, std::string_view subType, std::int32_t kind,
                      std::int32_t versionIndex) noexcept
{
    // The two numbers change places here: this function takes the kind first, nksTypeList the
    // version index first. Both are of the same integer type, so a mix-up compiles. Kind 0 with
    // version index 1 would then silently search the effect types of index 0 instead of the
    // instrument types of index 1.
    const std::span<const NksTypeName> list = nksTypeList(versionIndex, kind);
    // Stops at the first equal row. A pair that is not in the table costs a walk over all rows, at
    // most 222, and allocates nothing, as the texts are compared where they lie.
    return std::any_of(list.begin(), list.end(),
                       [&](const NksTypeName& row) { return row.type == type && row.subType == subType; });
}

// Checks a single mode; a preset with several modes needs one call for each. The comparison is
// exact, so "Lo-Fi" is found for kind 0 and version index 1, while "lo-fi" is not. As in
// matchNksTypeName, the kind comes before the version index.
bool isNksMode(std::string_view mode, std::int32_t kind, std::int32_t versionIndex) noexcept
{
    // An empty mode is never valid, in contrast to an empty sub type, which has rows of its own.
    // The test also keeps the answer right if a mode array is ever declared longer than its
    // entries, because the spare elements would be empty texts and would match.
    if (mode.empty())
        return false;
    // The arguments are swapped for nksModeList, which expects the version index first.
    const std::span<const std::string_view> list = nksModeList(versionIndex, kind);
    // find returns the end position when nothing is equal, which is also its result for an empty
    // list, so an unknown version index gives false. For "Slow Attack" with kind 0 it stops at the
    // sixteenth entry for index 0 and reaches the end for index 1.
    return std::find(list.begin(), list.end(), mode) != list.end();
}
