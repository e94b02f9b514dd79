#include "text/messages.h"

namespace korvan {

TextId ValidationMessage(ValidationRule rule) {
    switch (rule) {
        case ValidationRule::DuplicateIncoming:
            return MSG_DUP_INCOMING;
        case ValidationRule::DuplicateIncomingOutgoing:
            return MSG_DUP_IN_OUT;
        case ValidationRule::DuplicateOutgoing:
            return MSG_DUP_OUTGOING;
        case ValidationRule::RelayRingPriority:
            return MSG_NO_RELAY_RING_PRIORITY;
        case ValidationRule::RelaySmsPriority:
            return MSG_NO_RELAY_SMS_PRIORITY;
        case ValidationRule::InputTarget:
            return MSG_NO_INPUT_TARGET;
        case ValidationRule::InputSms:
            return MSG_NO_INPUT_SMS;
        case ValidationRule::RfOutputRingPriority:
            return MSG_NO_RFOUT_RING_PRIORITY;
        case ValidationRule::RfOutputSmsPriority:
            return MSG_NO_RFOUT_SMS_PRIORITY;
        case ValidationRule::RfOutputAddress:
            return MSG_BAD_RF_ADDRESS;
        case ValidationRule::RfInputTarget:
            return MSG_NO_RFIN_TARGET;
        case ValidationRule::RfInputSms:
            return MSG_NO_RFIN_SMS;
        case ValidationRule::TqmAddress:
            return MSG_NO_TQM_ADDRESS;
        case ValidationRule::SampleQuestion:
            return MSG_NO_SAMPLE_QUESTION;
        case ValidationRule::ZoneIndicationOutput:
            return MSG_DK5X_FOR_ARM_INDICATION;
        case ValidationRule::ZoneAlarmOutput:
            return MSG_DK5X_FOR_ALARM_OUTPUT;
    }
    return MSG_DUP_INCOMING;  // not reached: every rule is listed above
}

}  // namespace korvan
