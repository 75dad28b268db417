// The main window's page (index.html): the answers its start-up asks for, so that a case states only what differs.
import { StubBridge } from './bridge.mjs';

// Start-up of the main page with nothing known: no settings history, no League client.
export function mainPageAnswers(over = {}) {
  return {
    get_settings: {},
    ...over,
  };
}

export function mainBridge(over = {}) {
  return new StubBridge({ label: 'main' }).answers(mainPageAnswers(over));
}
