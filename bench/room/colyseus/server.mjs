// The room benchmark's counterpart on Colyseus 0.18: one room type of four players that relays
// what the bots send, as arena-room relays it: a state to the others, a call to the sender
// itself or to the others. Plain messages, no schema state: the cheapest way Colyseus has to
// carry what our protocol carries.
//
//   node server.mjs PORT     (0: any free port; prints "listening 127.0.0.1 PORT")
import { Room, Server } from "@colyseus/core";
import { WebSocketTransport } from "@colyseus/ws-transport";

class Battle extends Room {
  maxClients = 4;
  messages = {
    s: (client, state) => this.broadcast("s", state, { except: client }),
    c: (client, call) => {
      if (call[0] === 1) client.send("c", call);
      else this.broadcast("c", call, { except: client });
    },
  };
  onJoin() {
    // Every player learns how many share its room, to count what it should receive.
    this.broadcast("n", this.clients.length);
  }
}

const transport = new WebSocketTransport();
const server = new Server({ transport, greet: false, gracefullyShutdown: false });
server.define("battle", Battle);
await server.listen(Number(process.argv[2] ?? 0), "127.0.0.1");
console.log(`listening 127.0.0.1 ${transport.server.address().port}`);
process.on("SIGTERM", () => process.exit(0));
