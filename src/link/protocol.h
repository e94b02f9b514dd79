#pragma once

// The gateway's USB protocol in one place: the layout of the reports, the request codes, the
// codes and status bytes of the answers, and where each conversation puts its data. The
// conversations in ops/ and the simulated gateway both use these names, so that a wrong value
// shows as a failing conversation instead of two sides that quietly agree with each other.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "link/hid_device.h"
#include "model/config_image.h"

namespace korvan {

// --- Report layout -------------------------------------------------------------------------------
// Output report: byte 0 report id (0), byte 1 always 0, byte 2 the request code, bytes 3..43 the
// request's payload (payload byte k is report byte 3 + k), bytes 44..64 the password field. A
// password travels in the password field of every request and, in a password change, also in the
// payload (see kNewPasswordOffset); BlankPasswords clears both.
// Input report: byte 0 report id (not examined), bytes 1..2 the response code (big-endian), bytes
// 3..64 the answer's payload (payload byte k is report byte 3 + k).
inline constexpr std::size_t kCommandByte = 2;
inline constexpr std::size_t kPayloadOffset = 3;
inline constexpr std::size_t kTxPayloadSize = 41;
inline constexpr std::size_t kRxPayloadSize = 62;
inline constexpr std::size_t kPasswordFieldOffset = 44;
inline constexpr std::size_t kPasswordFieldSize = 21;
// A password has at most 20 characters: the field's last byte is its terminating zero.
inline constexpr std::size_t kPasswordMaxLength = kPasswordFieldSize - 1;

// --- Request codes (output report byte 2) ----------------------------------------------------------
// An answer carries its request's code as its response code, except that every verdict on a
// password comes with kPasswordStatusCode.
inline constexpr std::uint8_t kWriteCommand = 2;
inline constexpr std::uint8_t kReadCommand = 3;
inline constexpr std::uint8_t kSearchCommand = 4;
inline constexpr std::uint8_t kPasswordCommand = 5;
inline constexpr std::uint8_t kVersionCommand = 6;
inline constexpr std::uint8_t kSimCommand = 7;
inline constexpr std::uint8_t kDiagnosticsCommand = 8;
inline constexpr std::uint8_t kFirmwareCommand = 9;
inline constexpr std::uint8_t kTavrelCommand = 10;

inline constexpr std::int32_t kPasswordStatusCode = kPasswordCommand;

// --- Status bytes (an answer's payload byte 0) ------------------------------------------------------
inline constexpr std::uint8_t kAnswerAccepted = 0xFE;
inline constexpr std::uint8_t kAnswerRefused = 0xFF;   // also: the password is wrong
inline constexpr std::uint8_t kAnswerNextBlock = 0xFD;  // firmware: send the block named in payload byte 1

// --- Password change (command 5) -------------------------------------------------------------------
// The new password in payload bytes 0-20 (report bytes 3-23), in the password field's form; the old
// one in the password field.
inline constexpr std::size_t kNewPasswordOffset = kPayloadOffset;
inline constexpr std::size_t kNewPasswordSize = kPasswordFieldSize;

// Clears every byte of an output report that may carry a password: the password field and, in a
// password change, the new password in the payload.
inline void BlankPasswords(std::span<std::uint8_t, kReportSize> request) {
    std::fill_n(request.begin() + kPasswordFieldOffset, kPasswordFieldSize, std::uint8_t{0});
    if (request[kCommandByte] == kPasswordCommand) {
        std::fill_n(request.begin() + kNewPasswordOffset, kNewPasswordSize, std::uint8_t{0});
    }
}

// --- Configuration read and write ------------------------------------------------------------------
// The image travels in kPacketCount packets of kPacketSize bytes: payload bytes 0-1 the packet's
// index (big-endian), bytes 2-33 its data. A write is acknowledged after packet 0 (step 0) and twice
// after each phase of kPacketsPerPhase packets (steps 2p+1 and 2p+2 after phase p).
inline constexpr std::size_t kPacketDataOffset = kPayloadOffset + 2;
inline constexpr std::size_t kPacketsPerPhase = 128;
inline constexpr std::size_t kPhaseSize = kPacketsPerPhase * kPacketSize;  // 4096
static_assert(kImageSize % kPhaseSize == 0, "a write ends with a whole phase");

// --- Detector search (payload byte 0 the step, byte 1 the sensor type) ------------------------------
// The answer: payload bytes 1-3 the detector's 24-bit address (big-endian), bit 0 of byte 4 its suffix.
inline constexpr std::uint8_t kSearchStartStep = 1;
inline constexpr std::uint8_t kSearchStopStep = 2;

// --- SIM card replacement (payload byte 0 the step; the gateway's reports carry the same number) ---
inline constexpr std::uint8_t kSimSignOffStep = 1;
inline constexpr std::uint8_t kSimCardReadStep = 2;

// --- Version answer: two zero-terminated texts in the payload ---------------------------------------
inline constexpr std::size_t kGatewayNameOffset = 0;
inline constexpr std::size_t kFirmwareVersionOffset = 24;

// --- Diagnostics (request: payload byte 0 = kDiagnosticsRequestStep) --------------------------------
// The answer: payload byte 0 the status bits, 1 the SIM card's locations, 2 the signal level, from
// byte 3 the IMEI (kImeiLength characters at most). 255 in bytes 1 and 2 means "not available".
inline constexpr std::uint8_t kDiagnosticsRequestStep = 1;
inline constexpr std::size_t kImeiOffset = 3;
inline constexpr std::size_t kImeiLength = 16;
inline constexpr std::uint8_t kNotAvailable = 255;

// --- Firmware upload ---------------------------------------------------------------------------------
// Start: payload byte 1 the number of blocks, byte 2 the packet size, from byte 3 the file header.
// Data: byte 1 the block, byte 2 the packet, bytes 3-4 the block's checksum, from byte 5 the data.
// Final: bytes 1-2 the whole image's checksum. A refusal carries an error number in payload byte 1.
inline constexpr std::uint8_t kFirmwareStartStep = 1;
inline constexpr std::uint8_t kFirmwareDataStep = 2;
inline constexpr std::uint8_t kFirmwareFinalStep = 3;
inline constexpr std::size_t kFirmwareFileHeaderSize = 34;
inline constexpr std::size_t kFirmwareHeaderOffset = kPayloadOffset + 3;
inline constexpr std::size_t kFirmwareDataOffset = kPayloadOffset + 5;
inline constexpr std::size_t kFirmwareBlockSize = 4096;
inline constexpr std::size_t kFirmwarePacketSize = 32;
inline constexpr std::size_t kFirmwarePacketsPerBlock = kFirmwareBlockSize / kFirmwarePacketSize;  // 128
// The number of blocks travels in one byte.
inline constexpr std::size_t kFirmwareMaxBlocks = 255;
inline constexpr std::size_t kFirmwareMaxImageSize = kFirmwareMaxBlocks * kFirmwareBlockSize;  // 1,044,480

static_assert(kFirmwareDataOffset + kFirmwarePacketSize <= kPasswordFieldOffset, "data stays before the password");
static_assert(kPacketDataOffset + kPacketSize <= kPasswordFieldOffset, "data stays before the password");
static_assert(kNewPasswordOffset + kNewPasswordSize <= kPasswordFieldOffset, "the new password fits the payload");

}  // namespace korvan
