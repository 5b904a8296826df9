#include "presets/factory/AM_FactoryRecipes.h"

#include <array>

// Sound design notes for the recipes below:
// - Output 1 (OutSrc1 + Out1B) goes through VCA1, output 2 (OutSrc2 + Out2B)
//   through VCA2; with the base, VCA1 follows ENV1 and VCA2 follows ENV2, so a
//   drum is a body on one output and a click, noise or tail on the other.
// - Velocity: both envelopes scale fully with it (Vel 100: velocity 20 plays
//   16 dB under 127), and every one-shot keeps its release equal to its decay
//   so that the note's length does not matter. A layer multiplied by the
//   "Velocity" source as well (a multiple with InRM=Velocity) grows twice as
//   fast: a click, a noise burst or a sizzle that only hard hits bring out.
//   Velocity on a cutoff (FMSrc1 or FMSrc2 = Velocity) and on the depth of an
//   envelope-driven pitch sweep brightens harder hits too.
// - Levels: the loudest 50 ms of every drum lies near -14 dBFS at velocity
//   127; sounds that would stack (long tails played on three keys at once in
//   the render tool's pattern) keep two voices (VCC.Voices=0).
// - Pitch sweeps: an oscillator's FMSrc is an envelope ("ADSR1", "ADSR2"),
//   FMRes "50 Semi" makes FMDpt a depth in semitones.
// - Envelope times grow with the cube of the setting: Dec 10 lasts about
//   20 ms, 20 about 160 ms, 30 about 0.5 s, 40 about 1.3 s, 50 about 2.5 s.
// - Cutoff is a note number: 69 is 440 Hz, 12 more double it.
// - The LFO can shape a voice without a held key: restarted at the note (its
//   Restart "gate"), its square and triangle at a Symmetry near 100 make a
//   one-second window and ramp inside a ten- or twenty-second cycle.
// - Patterns: an envelope triggered by "ModSeq1" follows the first lane of the
//   step sequencer, "ModSeq2" the second; a selector reading "Seq8" splits the
//   16 steps into two lanes of 8. A positive step opens the lane's gate with
//   its value as velocity; a gate closes only on a step of 0, so hits are
//   separated by zero steps. Div 2 runs 32nd notes at the host's tempo. The
//   key's velocity reaches a loop through its oscillator's volume source and
//   a multiple in the noise path.
// - Above the home key: a sound whose nonlinear stage (the ladder driven by
//   two squares, deep phase modulation) would fold back audibly when played
//   high tames itself there and only there. "Key1" is (key + Trsp - 52) / 64;
//   Multiple1 adds the constant "LFO1 Sqr" (-1 at Sym 100) times Gain12 % to
//   it, so it crosses zero just above the home key, and Multiple2 adds its
//   rectified copy ("Rectifier1"), giving twice its positive part: zero up to
//   the home key, rising by 1/32 a key above it. Every key up to the home key
//   so sounds exactly as before. The knee drives an oscillator's volume (the
//   ladder's drive, or a modulator's depth), not a filter's frequency input
//   (those must be sources the silent focus voice keeps, or an idle voice
//   renders in full) nor a PD amount (a square's PD amount just under 100
//   folds more than at 100).
// - A PD amount (PDVal + PDDpt * source) is clamped to 100, which gives a knee
//   without multiples: PDVal under 100 with a negative PDDpt on "Key1" stays
//   at 100 up to the key where the sum crosses 100, then rounds the wave off
//   (Kick Distorted: 77.5 and -100, a full saw up to key 42).

namespace {

// Everything the recipes rely on, set explicitly so that a preset does not
// depend on the instance's starting patch.
constexpr const char* kBase = R"(
VCC.Trsp=0 VCC.Mode=poly VCC.Porta=0
ENV1.Atk=0 ENV1.Dec=30 ENV1.Sus=0 ENV1.Rel=30 ENV1.Vel=100 ENV1.Trig=Gate ENV1.FR=0
ENV2.Atk=0 ENV2.Dec=20 ENV2.Sus=0 ENV2.Rel=20 ENV2.Vel=100 ENV2.Trig=Gate ENV2.FR=0
LFO1.Sync=1s LFO1.Trig=gate LFO1.Rate=0 LFO1.Polar=bipolar LFO1.DMS1=none LFO1.DMD1=0
PhsIV.OutSrc1=Osc1 PhsIV.OutSrc2=none PhsIV.Out1B=none PhsIV.Out2B=none
PhsIV.CVSrc1=none PhsIV.CVSrc2=none PhsIV.FiltHP=2 PhsIV.VtoD=0
Osc1.TMode=Semitone Osc1.Tune=0 Osc1.Fine=0 Osc1.Reset=gate Osc1.Vol=100 Osc1.PDWv1=Saw Osc1.PDWv2=Same
Osc1.PDVal=0 Osc1.FMSrc=none Osc1.FMDpt=0 Osc1.FMRes='50 Semi' Osc1.PMSrc=none Osc1.VMSc=none
Osc2.TMode=Semitone Osc2.Tune=0 Osc2.Fine=0 Osc2.Reset=gate Osc2.Vol=100 Osc2.PDWv1=Saw Osc2.PDWv2=Same
Osc2.PDVal=0 Osc2.FMSrc=none Osc2.FMDpt=0 Osc2.FMRes='50 Semi' Osc2.PMSrc=none Osc2.VMSc=none
Filt1.FMSrc=none Filt1.FBSrc=none Filt1.FMDpt=0 Filt1.Cutoff=150 Filt1.FMSrc1=none Filt1.FMDpt1=0
Filt1.KeyFol=0 Filt1.Res=0
VCA1.VCA=Env1 VCA2.VCA=Env2 VCA1.Vol=70 VCA2.Vol=70 VCA1.ModSrc=none VCA2.ModSrc=none
Seq1.Time=1/16 Seq1.Div=2 Seq1.gate=gate
Delay1.SVol=0 Delay1.CVol=0 Delay1.FeedB=25 Delay1.Dry=100
)";

constexpr std::array kRecipes = {
    // --- kicks ---------------------------------------------------------------------------------
    AM_FactoryRecipe{"Kick 808 Deep", 36,
        "A long, round sine kick with a short downward pitch sweep, after the classic drum machine.",
        "Long decay: leave room for it in the mix. Harder hits sweep from higher up and knock more.",
        "Kick:808,Kick:Electronic", "Pitch Sweep", "Deep,Long,Smooth,Analog",
        R"(VCC.Trsp=-7 VCC.Voices=0 ENV1.Dec=38 ENV1.Rel=38 Osc1.FMSrc=ADSR2 Osc1.FMDpt=24 ENV2.Dec=14 ENV2.Rel=14
           Filt1.FMSrc=White Filt1.Cutoff=100 Multi1.In1A=Lowpass1 Multi1.InRM=Velocity PhsIV.OutSrc2=Multiple1
           VCA1.Vol=46.6 VCA2.Vol=15.5)"},
    AM_FactoryRecipe{"Kick 909 Punch", 36,
        "A tight kick with a fast pitch drop and a bright noise click on the attack.",
        "Velocity brings out the click and deepens the pitch drop.", "Kick:909,Kick:Electronic,Kick:Layered",
        "Pitch Sweep,Layered", "Punchy,Tight,Short",
        R"(VCC.Trsp=-3 ENV1.Dec=28 ENV1.Rel=28 Osc1.FMSrc=ADSR2 Osc1.FMDpt=30 ENV2.Dec=10 ENV2.Rel=10
           Filt1.FMSrc=White Filt1.Cutoff=108 Multi1.In1A=Highpass1 Multi1.InRM=Velocity PhsIV.OutSrc2=Multiple1
           VCA1.Vol=48.1 VCA2.Vol=33.3)"},
    AM_FactoryRecipe{"Kick Distorted", 36,
        "A saw kick driven hard into the filter and clipped, its tone opened by the pitch envelope: dirty and loud.",
        "The loudest kick of the library. Harder hits drive it further into distortion. Above key 42 its saw rounds "
        "off, so it stays clean when played high.",
        "Kick:Distorted,Kick:Electronic", "Pitch Sweep,Filtered", "Dirty,Hard,Processed",
        R"(VCC.Trsp=-5 ENV1.Dec=30 ENV1.Rel=30 Osc1.PDVal=77.5 Osc1.PDSrc=Key1 Osc1.PDDpt=-100 Osc1.FMSrc=ADSR2 Osc1.FMDpt=26 ENV2.Dec=16
           ENV2.Rel=16 Filt1.FMSrc=Osc1 Filt1.FMDpt=36 Filt1.Cutoff=86 Filt1.Res=45 Filt1.FMSrc1=ADSR2
           Filt1.FMDpt1=30 Filt1.FMSrc2=Velocity Filt1.FMDpt2=12 Multi1.In1A=Lowpass1 Multi1.In1B=Lowpass1
           Multi1.In2A=Lowpass1 Multi1.In2B=Lowpass1 Multi1.InRM=Velocity Multi1.Gain34=0 Multi2.In1A=Multiple1
           Multi2.In1B=Multiple1 Multi2.In2A=Multiple1 Multi2.In2B=Multiple1 PhsIV.OutSrc1=Multiple2 VCA1.Vol=6.1
           VCA2.Vol=0)"},
    AM_FactoryRecipe{"Kick Sub Boom", 36,
        "A very low sine that sinks slowly: sub bass weight for trap and dubstep.",
        "Best on full-range speakers. Harder hits start higher and sink further.", "Kick:Sub,Kick:808",
        "Pitch Sweep,Long Release", "Deep,Long,Soft",
        R"(VCC.Trsp=-12 VCC.Voices=0 ENV1.Dec=46 ENV1.Rel=46 Osc1.FMSrc=ADSR2 Osc1.FMDpt=12 ENV2.Dec=30
           ENV2.Rel=30 VCA1.Vol=43.2 VCA2.Vol=0)"},
    // --- snares --------------------------------------------------------------------------------
    AM_FactoryRecipe{"Snare Electronic", 38,
        "A sine body with a small pitch drop under a bright, high-passed noise burst.", "",
        "Snare:Electronic", "Pitch Sweep,Layered", "Bright,Punchy,Synthetic",
        R"(VCC.Trsp=17 ENV1.Dec=21 ENV1.Rel=21 Osc1.FMSrc=ADSR1 Osc1.FMDpt=7 Filt1.FMSrc=Multiple1
           Multi1.In1A=White Multi1.InRM=Velocity Filt1.Cutoff=96 PhsIV.OutSrc2=Highpass1 ENV2.Dec=27 ENV2.Rel=27
           VCA1.Vol=31.8 VCA2.Vol=42.5)"},
    AM_FactoryRecipe{"Snare 808 Snappy", 38,
        "Two detuned tones and a band of pink noise: the snappy snare of the classic drum machine.", "",
        "Snare:808,Snare:Electronic", "Layered,Filtered", "Analog,Punchy,Thin",
        R"(VCC.Trsp=14 ENV1.Dec=19 ENV1.Rel=19 PhsIV.Out1B=Osc2 Osc2.Tune=7 Osc2.Vol=60 Multi1.In1A=Pink
           Multi1.InRM=Velocity PhsIV.OutSrc2=BP1 Filt1.FMSrc=Multiple1 Filt1.FMDpt=12 Filt1.Cutoff=100
           Filt1.Res=20 ENV2.Dec=24 ENV2.Rel=24 VCA1.Vol=35.8 VCA2.Vol=60.9)"},
    AM_FactoryRecipe{"Rimshot Tight", 37,
        "A very short, high tone with a woody click: a rimshot for tight grooves.", "",
        "Snare:Rimshot", "", "Short,Tight,Hard",
        R"(VCC.Trsp=24 Osc1.Tune=7 ENV1.Dec=15 ENV1.Rel=15 Osc1.PDVal=35 PhsIV.Out1B=Osc2 Osc2.Tune=17 Osc2.Vol=70
           Multi1.In1A=White Multi1.InRM=Velocity PhsIV.OutSrc2=BP1 Filt1.FMSrc=Multiple1 Filt1.Cutoff=110
           Filt1.Res=40 ENV2.Dec=12 ENV2.Rel=12 VCA1.Vol=50.0 VCA2.Vol=50.0)"},
    // --- claps ---------------------------------------------------------------------------------
    AM_FactoryRecipe{"Clap Electronic", 39,
        "Band-passed noise chopped into a few fast bursts by the LFO, then a soft noisy tail.", "",
        "Clap:Electronic,Clap:808", "Filtered", "Dry,Synthetic",
        R"(Multi1.In1A=White Multi1.InRM='LFO1 Sqr' LFO1.Polar=positive LFO1.Sync=0.1s LFO1.Rate=3.2
           Filt1.FMSrc=Multiple1 Filt1.FMDpt=24 Filt1.Cutoff=88 Filt1.Res=20 Filt1.FMSrc1=Velocity Filt1.FMDpt1=8
           PhsIV.OutSrc1=BP1 ENV1.Dec=15 ENV1.Rel=15 Lag1.Input=White Lag1.Attack=0.05 Lag1.Release=0.05
           PhsIV.OutSrc2=Lag1A ENV2.Atk=14 ENV2.Dec=27 ENV2.Rel=27 VCA1.Vol=95.5 VCA2.Vol=85.9)"},
    AM_FactoryRecipe{"Clap Snap", 39,
        "A single dry finger snap: a burst of high band-passed noise over a tiny tone.", "",
        "Clap:Snap", "Filtered", "Dry,Short,Bright",
        R"(VCC.Trsp=24 ENV1.Dec=11 ENV1.Rel=11 PhsIV.OutSrc2=BP1 Filt1.FMSrc=White Filt1.FMDpt=16 Filt1.Cutoff=104
           Filt1.Res=55 Filt1.FMSrc1=Velocity Filt1.FMDpt1=8 ENV2.Dec=20 ENV2.Rel=20 VCA1.Vol=17.1 VCA2.Vol=42.7)"},
    // --- hi-hats -------------------------------------------------------------------------------
    AM_FactoryRecipe{"Hi-Hat Closed", 42,
        "Two high square tones and thinned white noise through a low-pass that harder hits open: a short metallic "
        "tick.", "",
        "Hi-Hat:Closed,Hi-Hat:808", "Filtered,FM", "Bright,Short,Tight,Synthetic",
        R"(VCC.Trsp=24 Osc1.TMode=Overtone Osc1.Tune=16.3 Osc1.PDWv1=Square Osc1.PDVal=100 Osc1.Vol=30
           Osc2.TMode=Overtone Osc2.Tune=23.7 Osc2.PDWv1=Square Osc2.PDVal=100 Osc2.Vol=30 Lag1.Input=White
           Lag1.Attack=0.03 Lag1.Release=0.03 PhsIV.InvSrc1=Lag1A Multi1.In1A=White Multi1.In1B=Inverter1
           Multi1.In2A=Osc1 Multi1.In2B=Osc2 Filt1.FMSrc=Multiple1 Filt1.Cutoff=120 Filt1.Res=20
           Filt1.FMSrc1=Velocity Filt1.FMDpt1=30 PhsIV.OutSrc1=Lowpass1 ENV1.Dec=20 ENV1.Rel=20 VCA1.Vol=95.5
           VCA2.Vol=0)"},
    AM_FactoryRecipe{"Hi-Hat Open", 46,
        "The metallic hat left ringing: noise and two high squares with a long decay.",
        "A closed hat on the same channel does not choke it.", "Hi-Hat:Open,Hi-Hat:808",
        "Filtered,FM", "Bright,Long,Synthetic",
        R"(VCC.Trsp=24 Osc1.TMode=Overtone Osc1.Tune=16.3 Osc1.PDWv1=Square Osc1.PDVal=100 Osc1.Vol=35
           Osc2.TMode=Overtone Osc2.Tune=23.7 Osc2.PDWv1=Square Osc2.PDVal=100 Osc2.Vol=35 Lag1.Input=White
           Lag1.Attack=0.03 Lag1.Release=0.03 PhsIV.InvSrc1=Lag1A Multi1.In1A=White Multi1.In1B=Inverter1
           Multi1.In2A=Osc1 Multi1.In2B=Osc2 Filt1.FMSrc=Multiple1 Filt1.Cutoff=118 Filt1.Res=25
           Filt1.FMSrc1=Velocity Filt1.FMDpt1=30 PhsIV.OutSrc1=Lowpass1 ENV1.Dec=31 ENV1.Rel=31 VCA1.Vol=76.8
           VCA2.Vol=0)"},
    AM_FactoryRecipe{"Hi-Hat Pedal", 44,
        "A soft, breathy pedal hat: filtered noise with a slower attack and a short decay.", "",
        "Hi-Hat:Pedal", "Filtered", "Soft,Short,Dark",
        R"(PhsIV.OutSrc1=BP1 Filt1.FMSrc=White Filt1.FMDpt=10 Filt1.Cutoff=104 Filt1.Res=25 Multi2.In1A=Highpass1
           Multi2.InRM=Velocity PhsIV.OutSrc2=Multiple2 ENV1.Atk=12 ENV1.Dec=16 ENV1.Rel=16 ENV2.Atk=12
           ENV2.Dec=15 ENV2.Rel=15 VCA1.Vol=81.1 VCA2.Vol=54.1)"},
    // --- cymbals -------------------------------------------------------------------------------
    AM_FactoryRecipe{"Cymbal Crash", 49,
        "A wide crash: dense metallic noise that fades over two seconds.", "",
        "Cymbal:Crash", "Filtered,Long Release", "Bright,Long,Wet",
        R"(VCC.Trsp=12 VCC.Voices=0 Osc1.PDWv1=Square Osc1.PDVal=100 Osc2.PDWv1=Square Osc2.PDVal=100
           Osc2.Tune=11.3 Multi1.In1A=Osc1 Multi1.InRM=Osc2 Filt1.FMSrc=White Filt1.FBSrc=Multiple1
           Filt1.Cutoff=100 Filt1.Res=10 Multi2.In1A=Highpass1 Multi2.InRM=Velocity PhsIV.OutSrc1=Highpass1
           PhsIV.OutSrc2=Multiple2 ENV1.Dec=49 ENV1.Rel=49 ENV2.Dec=28 ENV2.Rel=28 VCA1.Vol=45.5 VCA2.Vol=60.7)"},
    AM_FactoryRecipe{"Cymbal Ride Bell", 51,
        "A ride with a clear bell tone: two ringing squares over a quiet wash of noise.", "",
        "Cymbal:Ride", "Additive,Long Release", "Bright,Long,Clean",
        R"(VCC.Trsp=24 VCC.Voices=0 Osc1.PDWv1=Square Osc1.PDVal=40 Osc2.PDWv1=Square Osc2.PDVal=40 Osc2.Tune=8.4
           Osc2.Vol=70 PhsIV.OutSrc1=Osc1 PhsIV.Out1B=Osc2 Multi1.In1A=White Multi1.InRM=Velocity
           Filt1.FMSrc=Multiple1 Filt1.Cutoff=112 PhsIV.OutSrc2=Highpass1 ENV1.Dec=42 ENV1.Rel=42 ENV2.Dec=45
           ENV2.Rel=45 VCA1.Vol=25.3 VCA2.Vol=43.5)"},
    AM_FactoryRecipe{"Cymbal Reverse", 55,
        "A cymbal played backwards: the noise swells up over a second and stops dead.",
        "The swell lasts one second however long the key is held: at 120 beats per minute, play it two beats "
        "before the downbeat.", "Cymbal:Reverse,FX:Riser", "Filtered",
        "Processed,Long,Bright",
        R"(VCC.Voices=0 LFO1.Sync=10s LFO1.Rate=-1 LFO1.Polar=positive LFO1.Sym=95 LFO1.Phse=95 Multi1.In2A=White
           Multi1.InRM='LFO1 Tri' Multi1.Gain34=100 Multi2.In1A=Multiple1 Multi2.InRM='LFO1 Sqr'
           Filt1.FMSrc=Multiple2 Filt1.Cutoff=100 Filt1.Res=15 Filt1.FMSrc1='LFO1 Tri' Filt1.FMDpt1=20
           PhsIV.OutSrc1=Highpass1 ENV1.Dec=70 ENV1.Rel=70 VCA1.Vol=100 VCA2.Vol=0 Filt1.FMDpt=12)"},
    // --- toms ----------------------------------------------------------------------------------
    AM_FactoryRecipe{"Tom High", 50,
        "A high electronic tom: a sine with a quick pitch drop and a touch of noise.", "",
        "Tom:Electronic", "Pitch Sweep", "Punchy,Synthetic",
        R"(VCC.Trsp=3 ENV1.Dec=27 ENV1.Rel=27 Osc1.FMSrc=ADSR2 Osc1.FMDpt=9 ENV2.Dec=20 ENV2.Rel=20
           Multi1.In1A=White Multi1.InRM=Velocity Filt1.FMSrc=Multiple1 Filt1.Cutoff=96 PhsIV.OutSrc2=Lowpass1
           VCA1.Vol=50.7 VCA2.Vol=10.9)"},
    AM_FactoryRecipe{"Tom Mid", 47,
        "A mid tom with a longer body and a softer sweep.", "", "Tom:Electronic,Tom:808", "Pitch Sweep",
        "Smooth,Synthetic",
        R"(VCC.Trsp=1 ENV1.Dec=31 ENV1.Rel=31 Osc1.FMSrc=ADSR2 Osc1.FMDpt=7 ENV2.Dec=24 ENV2.Rel=24 Osc1.PDVal=12
           VCA1.Vol=47.3 VCA2.Vol=0)"},
    AM_FactoryRecipe{"Tom Floor", 41,
        "A deep floor tom: a low sine that drops a fifth, with a dull skin noise.", "", "Tom:Floor",
        "Pitch Sweep", "Deep,Long",
        R"(VCC.Voices=0 ENV1.Dec=36 ENV1.Rel=36 Osc1.FMSrc=ADSR2 Osc1.FMDpt=7 ENV2.Dec=18 ENV2.Rel=18
           Multi1.In1A=Pink Multi1.InRM=Velocity Filt1.FMSrc=Multiple1 Filt1.Cutoff=80 PhsIV.OutSrc2=Lowpass1
           VCA1.Vol=44.1 VCA2.Vol=18.9)"},
    // --- percussion ----------------------------------------------------------------------------
    AM_FactoryRecipe{"Cowbell Classic", 56,
        "Two square tones a sixth apart through a band-pass: the cowbell every drum machine needs.",
        "Above its key it drives the filter less, so it stays clean when played high.",
        "Percussion:Cowbell", "Filtered,Additive", "Analog,Bright",
        R"(Osc1.PDWv1=Square Osc1.PDVal=100 Osc1.Tune=16.5 Osc2.PDWv1=Square Osc2.PDVal=100 Osc2.Tune=23.4
           Filt1.FMSrc=Osc1 Filt1.FBSrc=Osc2 Filt1.Cutoff=96 Filt1.Res=30 PhsIV.OutSrc1=BP1 ENV1.Dec=24
           ENV1.Rel=24 VCA1.Vol=42.6 VCA2.Vol=0
           LFO1.Sym=100 Multi1.In2A=Key1 Multi1.In1A='LFO1 Sqr' Multi1.Gain12=6.26 PhsIV.RecSrc1=Multiple1
           Multi2.In2A=Multiple1 Multi2.In1A=Rectifier1 Osc1.VMSc=Multiple2 Osc1.VMDpt=-65 Osc2.VMSc=Multiple2
           Osc2.VMDpt=-65)"},
    AM_FactoryRecipe{"Clave", 75,
        "A short, bright wooden click: a high sine that dies away at once.", "",
        "Percussion:Clave", "", "Short,Bright,Clean",
        R"(Osc1.Tune=24 ENV1.Dec=15 ENV1.Rel=15 VCA1.Vol=58.2 VCA2.Vol=0)"},
    AM_FactoryRecipe{"Woodblock", 77,
        "A hollow woodblock: a slightly shaped tone with a tiny pitch drop.", "",
        "Percussion:Woodblock", "Pitch Sweep", "Short,Natural",
        R"(Osc1.Tune=9 Osc1.PDWv1=HalfSaw Osc1.PDVal=30 Osc1.FMSrc=ADSR1 Osc1.FMDpt=3 ENV1.Dec=17 ENV1.Rel=17
           VCA1.Vol=53.4 VCA2.Vol=0)"},
    AM_FactoryRecipe{"Conga Slap", 63,
        "A high conga: a ringing skin tone with a bright slap of noise at the start.", "",
        "Percussion:Conga", "Pitch Sweep,Layered", "Natural,Punchy",
        R"(ENV1.Dec=26 ENV1.Rel=26 Osc1.FMSrc=ADSR2 Osc1.FMDpt=4 ENV2.Dec=11 ENV2.Rel=11 Multi1.In1A=White
           Multi1.InRM=Velocity PhsIV.OutSrc2=BP1 Filt1.FMSrc=Multiple1 Filt1.Cutoff=98 Filt1.Res=30 VCA1.Vol=51.6
           VCA2.Vol=47.7)"},
    AM_FactoryRecipe{"Shaker", 70,
        "A shaker: high band-passed noise with a soft attack and a quick fall.", "",
        "Percussion:Shaker", "Filtered", "Soft,Short,Bright",
        R"(PhsIV.OutSrc1=Highpass1 Filt1.FMSrc=White Filt1.FMDpt=18 Filt1.Cutoff=112 Filt1.Res=20
           Filt1.FMSrc1=Velocity Filt1.FMDpt1=6 ENV1.Atk=14 ENV1.Dec=19 ENV1.Rel=19 VCA1.Vol=60.1 VCA2.Vol=0)"},
    AM_FactoryRecipe{"Triangle Metal", 81,
        "A struck triangle: a high tone with inharmonic phase modulation that rings for seconds.",
        "Above its key the modulation thins out, so it stays clean when played high.",
        "Percussion:Triangle,Percussion:Metal", "FM,Long Release", "Bright,Long,Thin",
        R"(VCC.Voices=0 Osc1.Tune=24 Osc1.PMSrc=Osc2 Osc1.PMDpt=18 Osc2.Tune=17.7 ENV1.Dec=50 ENV1.Rel=50
           VCA1.Vol=40.6 VCA2.Vol=0
           LFO1.Sym=100 Multi1.In2A=Key1 Multi1.In1A='LFO1 Sqr' Multi1.Gain12=45.32 PhsIV.RecSrc1=Multiple1
           Multi2.In2A=Multiple1 Multi2.In1A=Rectifier1 Osc2.VMSc=Multiple2 Osc2.VMDpt=-85)"},
    // --- effects -------------------------------------------------------------------------------
    AM_FactoryRecipe{"FX Laser Zap", 60,
        "A laser zap: a sine that falls four octaves in a blink.", "", "FX:Zap", "Pitch Sweep",
        "Synthetic,Short,Digital",
        R"(Osc1.FMSrc=ADSR2 Osc1.FMDpt=50 ENV2.Dec=22 ENV2.Vel=0 ENV1.Dec=26 ENV1.Rel=26 VCA1.Vol=52.6 VCA2.Vol=0)"},
    AM_FactoryRecipe{"FX Noise Riser", 60,
        "White noise swelling up while a resonant filter sweeps from low to high.",
        "Hold the key: the rise lasts as long as you do.", "FX:Riser,FX:Noise", "Filtered,Long Release",
        "Processed,Long,Bright",
        R"(PhsIV.OutSrc1=BP1 Filt1.FMSrc=White Filt1.Cutoff=60 Filt1.Res=55 Filt1.FMSrc1=ADSR2 Filt1.FMDpt1=70
           ENV1.Atk=40 ENV1.Sus=100 ENV1.Rel=30 ENV2.Atk=48 ENV2.Sus=100 ENV2.Rel=30 ENV2.Vel=0 VCA1.Vol=38.4
           VCA2.Vol=0)"},
    AM_FactoryRecipe{"FX Impact Boom", 36,
        "A cinematic hit: a deep falling boom, a burst of dark noise and echoes behind them.", "",
        "FX:Impact", "Pitch Sweep,Layered", "Deep,Wet,Long",
        R"(VCC.Trsp=-10 VCC.Voices=0 Osc1.FMSrc=ADSR2 Osc1.FMDpt=20 ENV1.Dec=45 ENV1.Rel=45 ENV2.Dec=30
           ENV2.Rel=30 ENV2.Vel=0 PhsIV.OutSrc2=Lowpass1 Filt1.FMSrc=Multiple1 Multi1.In1A=White
           Multi1.InRM=Velocity Filt1.Cutoff=84 Filt1.FMSrc1=ADSR2 Filt1.FMDpt1=30 VCA1.Vol=41.9 VCA2.Vol=35.1
           Delay1.SVol=30 Delay1.FeedB=45 Delay1.LP=55)"},
    AM_FactoryRecipe{"FX Glitch Bits", 60,
        "Random pitches stepping sixteen times a second: a computer glitching while the key is held.",
        "Hold the key.", "FX:Glitch", "Tempo-synced", "Digital,Dirty,Lo-Fi",
        R"(Osc1.PDWv1=Square Osc1.PDVal=80 PhsIV.SHSrc1=White PhsIV.SHTrg1='LFO1 Sqr' Osc1.FMSrc='S&H1'
           Osc1.FMDpt=24 LFO1.Sync=1/16 ENV1.Sus=100 ENV1.Rel=15 VCA1.Vol=27.3 VCA2.Vol=0)"},
    // --- patterns ------------------------------------------------------------------------------
    AM_FactoryRecipe{"Loop Four To The Floor", 48,
        "A held key plays a kick on every beat and sixteenth hats between them, at the host's tempo.",
        "Hold the key for as long as the loop should run. Velocity sets the level, the steps set the accents.",
        "Loop:Drum Loop,Loop:Groove",
        "Sequenced,Tempo-synced", "Punchy,Synthetic",
        R"(VCC.Trsp=-15 PhsIV.CVSrc1=Seq8 ENV1.Trig=ModSeq1 ENV2.Trig=ModSeq2 ENV1.Dec=26 ENV1.Vel=60 ENV2.Dec=12
           ENV2.Vel=80 Osc1.FMSrc=ADSR1 Osc1.FMDpt=10 Osc1.Vol=0 Osc1.VMSc=Velocity Osc1.VMDpt=100
           PhsIV.OutSrc2=Highpass1 Filt1.FMSrc=Multiple1 Multi1.In1A=White Multi1.InRM=Velocity Filt1.Cutoff=114
           VCA1.Vol=51.7 VCA2.Vol=25.8 Seq1.Steps=100,0,0,0,0,0,0,0,50,0,100,0,50,0,100,0)"},
    AM_FactoryRecipe{"Loop Conga Groove", 62,
        "A sixteen-step conga line: each step sets its own accent and pitch.",
        "Hold the key; it follows the host's tempo. Velocity sets the level, the steps set the accents.",
        "Loop:Percussion Loop", "Sequenced,Tempo-synced",
        "Natural,Loose",
        R"(VCC.Trsp=-2 ENV1.Trig=ModSeq1 ENV1.Dec=22 ENV1.Vel=80 Osc1.FMSrc=Seq16 Osc1.FMDpt=7 Seq1.Div=1
           Osc1.Vol=0 Osc1.VMSc=Velocity Osc1.VMDpt=100 PhsIV.OutSrc2=BP1 Filt1.FMSrc=Multiple1 Multi1.In1A=White
           Multi1.InRM=Velocity Filt1.Cutoff=98 ENV2.Trig=ModSeq1 ENV2.Dec=10 VCA2.Vol=23
           Seq1.Steps=100,0,40,60,0,50,90,0,30,0,70,40,0,80,0,50 VCA1.Vol=53.7)"},
    AM_FactoryRecipe{"Loop Snare Roll", 38,
        "A snare roll that builds from soft to loud over one bar: a fill for the end of a phrase.",
        "Hold the key for one bar at the host's tempo. Velocity sets the level, the steps set the accents.",
        "Loop:Fill,Snare:Electronic",
        "Sequenced,Tempo-synced", "Bright,Tight",
        R"(VCC.Trsp=17 Seq1.Div=1 ENV1.Trig=ModSeq1 ENV2.Trig=ModSeq1 ENV1.Dec=18 ENV1.Vel=90 ENV2.Dec=22
           ENV2.Vel=90 Osc1.Vol=0 Osc1.VMSc=Velocity Osc1.VMDpt=100 PhsIV.OutSrc2=Highpass1 Filt1.FMSrc=Multiple1
           Multi1.In1A=White Multi1.InRM=Velocity Filt1.Cutoff=96 VCA1.Vol=64.4 VCA2.Vol=77.3
           Seq1.Steps=20,0,25,0,30,0,40,0,50,0,60,0,75,0,100,0)"},
    AM_FactoryRecipe{"Loop Electro Break", 52,
        "A broken electro beat: a low kick lane against a snappy noise lane, with echoes.",
        "Hold the key; the echoes follow the host's tempo. Velocity sets the level, the steps set the accents.",
        "Loop:Drum Loop,Loop:Groove",
        "Sequenced,Tempo-synced,Layered", "Dirty,Wet",
        R"(VCC.Trsp=-19 PhsIV.CVSrc1=Seq8 Seq1.Mul2=2 ENV1.Trig=ModSeq1 ENV2.Trig=ModSeq2 ENV1.Dec=24 ENV1.Vel=50
           ENV2.Dec=20 ENV2.Vel=50 Osc1.FMSrc=ADSR1 Osc1.FMDpt=14 Osc1.PDVal=30 Osc1.Vol=0 Osc1.VMSc=Velocity
           Osc1.VMDpt=100 PhsIV.OutSrc2=BP1 Filt1.FMSrc=Multiple1 Multi1.In1A=White Multi1.InRM=Velocity
           Filt1.Cutoff=94 Filt1.Res=30 VCA1.Vol=51.9 VCA2.Vol=41.5 Delay1.SVol=20 Delay1.FeedB=30
           Seq1.Steps=100,0,0,0,0,70,0,0,0,0,100,0,0,0,0,0)"},
};

} // namespace

namespace AM_FactoryRecipes {

const char* base() noexcept
{
    return kBase;
}

std::span<const AM_FactoryRecipe> all() noexcept
{
    return kRecipes;
}

} // namespace AM_FactoryRecipes
