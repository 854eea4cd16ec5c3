#pragma once

#include <span>
#include <string_view>

// The sub-commands of varnell-devtools. Each takes the arguments after its name and
// returns the process exit code.
namespace varnell_devtools {

using Args = std::span<char* const>;

int run_request(Args args);
int run_gen_registry(Args args);
int run_gen_events(Args args);
int run_gen_world(Args args);
int run_demo(Args args);
int run_game_demo(Args args);  // demo --game
int run_listen(Args args);
int run_detect(Args args);
int run_gt7_decode(Args args);
int run_gt7_capture(Args args);
int run_decode(Args args);
int run_track(Args args);
int run_db(Args args);
int run_read(Args args);
int run_race(Args args);
int run_recording(Args args);
int run_backup(Args args);
int run_backup_names(Args names);    // backup names
int run_backup_manifest(Args args);  // backup manifest
int run_backup_export(Args args);    // backup export
int run_backup_zip(Args args);       // backup zip
int run_backup_entry(Args args);     // backup entry
int run_backup_open(Args args);      // backup open
int run_backup_preview(Args args);   // backup preview
int run_backup_restore(Args args);   // backup restore
int run_record(Args args);
int run_replay(Args args);
int run_training(Args args);
int run_app_config(Args args);
int run_assets(Args args);
int run_gate(Args args);
int run_engine(Args args);
int run_engineer(Args args);
int run_clips(Args args);
int run_shell(Args args);
int run_transcribe(Args args);
int run_ears(Args args);
int run_remote(Args args);
int run_remote_fanout(Args args);
int run_remote_listen(Args args);
int run_remote_dial(Args args);
int run_discord(Args args);
int run_discord_fake(Args args);

}  // namespace varnell_devtools
